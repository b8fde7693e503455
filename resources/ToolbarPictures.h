// The names of the toolbar's pictures in the resources, in the toolbar's order.
#pragma once

#include <QString>
#include <array>
#include <string_view>

namespace sonotime {

// One picture per toolbar button, left to right (separators have none).
inline constexpr std::array<std::string_view, 23> ToolbarPictureNames = {"save",
                                                                         "txt-list",
                                                                         "copy",
                                                                         "options",
                                                                         "invert",
                                                                         "raw",
                                                                         "average",
                                                                         "fourier",
                                                                         "fm",
                                                                         "start",
                                                                         "triggered-start",
                                                                         "stop",
                                                                         "auto-threshold",
                                                                         "clear",
                                                                         "chart",
                                                                         "level-crossing",
                                                                         "meter",
                                                                         "pendulum",
                                                                         "time-instants",
                                                                         "time-differences",
                                                                         "object-speed",
                                                                         "print",
                                                                         "about"};

// ":/icons/toolbar/NAME.svg", the resource path of one toolbar picture.
QString ToolbarPicturePath(std::string_view name);

// ":/icons/sonotime.svg", the program's icon.
QString ProgramIconPath();

}  // namespace sonotime
