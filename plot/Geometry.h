#pragma once

#include <cstdint>

namespace sonotime {

// Colours are laid out as 0x00BBGGRR: red in the low byte, so 0x0000FF is red. Write them
// through Rgb, which puts each part in its place.
using Color = std::uint32_t;

constexpr Color Rgb(int red, int green, int blue) {
    return static_cast<Color>(red & 0xFF) | (static_cast<Color>(green & 0xFF) << 8) |
           (static_cast<Color>(blue & 0xFF) << 16);
}
static_assert(Rgb(255, 0, 0) == 0x0000FF && Rgb(0, 0, 255) == 0xFF0000);
constexpr Color Black = Rgb(0, 0, 0);
constexpr Color White = Rgb(255, 255, 255);

constexpr int RedOf(Color color) {
    return static_cast<int>(color & 0xFF);
}
constexpr int GreenOf(Color color) {
    return static_cast<int>((color >> 8) & 0xFF);
}
constexpr int BlueOf(Color color) {
    return static_cast<int>((color >> 16) & 0xFF);
}

// Device coordinates: integer logical units, x to the right, y downwards.
struct Point {
    std::int32_t x = 0;
    std::int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    std::int32_t cx = 0;
    std::int32_t cy = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle covers left .. right - 1 and top .. bottom - 1: right and bottom are exclusive.
struct Rect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    std::int32_t Width() const { return right - left; }
    std::int32_t Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;

    // Whether the two rectangles share a cell.
    bool Meets(const Rect& other) const {
        return left < other.right && other.left < right && top < other.bottom && other.top < bottom;
    }
    // Whether every cell of `other` lies in this rectangle.
    bool Covers(const Rect& other) const {
        return left <= other.left && other.right <= right && top <= other.top &&
               other.bottom <= bottom;
    }
};

}  // namespace sonotime
