// The names of the toolbar's pictures in the resources, in the toolbar's order.
#pragma once

#include <QString>
#include <array>
#include <string_view>

namespace sonotime {

// One picture per toolbar button, left to right; the comments mark the toolbar's groups, which
// separators part.
inline constexpr std::array<std::string_view, 23> ToolbarPictureNames = {
    // saving
    "save", "txt-list",
    // the clipboard
    "copy",
    // settings
    "options", "invert",
    // processing modes
    "raw", "average", "fourier", "fm",
    // the measurement
    "start", "triggered-start", "stop", "auto-threshold", "clear",
    // displays
    "chart", "level-crossing", "meter",
    // what is measured
    "pendulum", "time-instants", "time-differences", "object-speed",
    // printing and help
    "print", "about"};

// The buttons, numbered from 1, after which the program's toolbar has a separator.
inline constexpr std::array<int, 7> ToolbarGroupEnds = {2, 3, 5, 9, 14, 17, 21};

// ":/icons/toolbar/NAME.svg", the resource path of one toolbar picture.
QString ToolbarPicturePath(std::string_view name);

// ":/icons/sonotime.svg", the program's icon.
QString ProgramIconPath();

}  // namespace sonotime
