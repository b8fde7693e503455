#pragma once

#include <string>
#include <vector>

#include "ViewState.h"

namespace sonotime {

// The kinds of picture file, as the file name's ending says.
enum class PictureFormat { Png, Svg, Pdf };

// Where and how the finished measurement's display is drawn into a picture file.
struct PictureOptions {
    std::string path;  // empty: no picture
    PictureFormat format = PictureFormat::Png;
    ViewState view;    // the display and its columns
    int width = 1920;  // image size of a PNG or SVG; a PDF is one page
    int height = 1080;

    static constexpr int MinSide = 100;
    static constexpr int MaxSide = 8000;
};

// The command line with the picture options taken out (the measurement options read the rest),
// or a message that names the wrong option and gives what it takes.
struct PictureCommandLine {
    PictureOptions picture;
    std::vector<std::string> rest;
    std::string error;  // empty when the picture options are valid
};

// Takes out `--picture FILE.png|.svg|.pdf`, `--display chart|meter|crossing`,
// `--columns t,dt,v` and `--size WxH`, in the forms `--name value` and `--name=value`.
PictureCommandLine ExtractPictureOptions(const std::vector<std::string>& arguments);

const char* PictureOptionsHelp();

}  // namespace sonotime
