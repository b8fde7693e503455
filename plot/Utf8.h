#pragma once

#include <cstddef>
#include <string_view>

namespace sonotime {

// Number of characters (code points) in a UTF-8 text: label widths are estimated per character,
// and the micro sign takes two bytes but one cell.
inline std::size_t CharacterCount(std::string_view utf8) {
    std::size_t count = 0;
    for (char byte : utf8) {
        if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) {
            ++count;
        }
    }
    return count;
}

}  // namespace sonotime
