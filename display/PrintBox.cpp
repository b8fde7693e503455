#include "PrintBox.h"

#include <cstdint>

namespace sonotime {

Rect PrintBox(const Rect& page) {
    // Wide intermediates: a page of a very high resolution must not overflow the products.
    const std::int64_t left = page.left;
    const std::int64_t top = page.top;
    const std::int64_t right = page.right;
    const std::int64_t bottom = page.bottom;
    const std::int64_t cx = (left + right) / 2;
    const std::int64_t cy = (top + bottom) / 2;
    const std::int64_t halfWidth = (((right - left) * 5) / 6) / 2;
    std::int64_t halfHeight = (((bottom - top) * 5) / 6) / 2;
    if (halfHeight > (halfWidth * 3) / 4) {
        halfHeight = (halfWidth * 3) / 4;
    }
    return {static_cast<std::int32_t>(cx - halfWidth), static_cast<std::int32_t>(cy - halfHeight),
            static_cast<std::int32_t>(cx + halfWidth), static_cast<std::int32_t>(cy + halfHeight)};
}

}  // namespace sonotime
