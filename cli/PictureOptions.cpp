#include "PictureOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <optional>
#include <sstream>
#include <utility>

#include "OptionValue.h"

namespace sonotime {
namespace {

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The format a file name's ending names, if any.
std::optional<PictureFormat> FormatOf(const std::string& path) {
    const std::string lower = Lower(path);
    const std::pair<const char*, PictureFormat> endings[] = {
        {".png", PictureFormat::Png}, {".svg", PictureFormat::Svg}, {".pdf", PictureFormat::Pdf}};
    for (const auto& [extension, format] : endings) {
        const std::string ending(extension);
        if (lower.size() > ending.size() && lower.ends_with(ending)) {
            return format;
        }
    }
    return std::nullopt;
}

std::optional<int> ParseSide(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < PictureOptions::MinSide || value > PictureOptions::MaxSide) {
        return std::nullopt;
    }
    return value;
}

// Each returns what the option takes when the value is wrong, otherwise an empty text.
std::string SetPath(const std::string& value, PictureOptions& picture) {
    const auto format = FormatOf(value);
    if (!format) {
        return "a file name ending in .png, .svg or .pdf";
    }
    picture.path = value;
    picture.format = *format;
    return {};
}

std::string SetDisplay(const std::string& value, PictureOptions& picture) {
    if (value == "chart") {
        picture.view.displayMode = DisplayMode::Chart;
    } else if (value == "meter") {
        picture.view.displayMode = DisplayMode::Meter;
    } else if (value == "crossing") {
        picture.view.displayMode = DisplayMode::LevelCrossing;
    } else {
        return "one of chart, meter, crossing";
    }
    return {};
}

std::string SetColumns(const std::string& value, PictureOptions& picture) {
    const char* const expected = "a comma-separated list of t, dt, v, or none";
    ViewState& view = picture.view;
    view.showTimeInstants = view.showTimeDifferences = view.showObjectSpeed = false;
    if (value == "none") {
        return {};
    }
    std::stringstream list(value);
    std::string column;
    int count = 0;
    while (std::getline(list, column, ',')) {
        if (column == "t") {
            view.showTimeInstants = true;
        } else if (column == "dt") {
            view.showTimeDifferences = true;
        } else if (column == "v") {
            view.showObjectSpeed = true;
        } else {
            return expected;
        }
        ++count;
    }
    if (count == 0 || value.back() == ',') {
        return expected;
    }
    return {};
}

std::string SetSize(const std::string& value, PictureOptions& picture) {
    const auto x = value.find_first_of("xX");
    const auto width =
        x == std::string::npos ? std::nullopt : ParseSide(std::string_view(value).substr(0, x));
    const auto height =
        x == std::string::npos ? std::nullopt : ParseSide(std::string_view(value).substr(x + 1));
    if (!width || !height) {
        return "WIDTHxHEIGHT with each side from " + std::to_string(PictureOptions::MinSide) +
               " to " + std::to_string(PictureOptions::MaxSide);
    }
    picture.width = *width;
    picture.height = *height;
    return {};
}

using Setter = std::string (*)(const std::string&, PictureOptions&);

Setter FindSetter(const std::string& name) {
    if (name == "--picture") {
        return SetPath;
    }
    if (name == "--display") {
        return SetDisplay;
    }
    if (name == "--columns") {
        return SetColumns;
    }
    if (name == "--size") {
        return SetSize;
    }
    return nullptr;
}

}  // namespace

PictureCommandLine ExtractPictureOptions(const std::vector<std::string>& arguments) {
    PictureCommandLine parsed;
    // The level-crossing display shows all its columns unless told otherwise.
    ViewState& view = parsed.picture.view;
    view.showTimeInstants = view.showTimeDifferences = view.showObjectSpeed = true;
    bool displayGiven = false;
    bool columnsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const auto equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        const Setter setter = argument.starts_with("--") ? FindSetter(name) : nullptr;
        if (setter == nullptr) {
            parsed.rest.push_back(argument);
            continue;
        }
        const std::optional<std::string> value = TakeOptionValue(arguments, i, equals);
        if (!value) {
            parsed.error = name + " needs a value";
            return parsed;
        }
        if (const std::string expected = setter(*value, parsed.picture); !expected.empty()) {
            parsed.error = WrongOptionValue(name, expected, *value);
            return parsed;
        }
        displayGiven = displayGiven || name == "--display";
        columnsGiven = columnsGiven || name == "--columns";
    }
    if (parsed.picture.path.empty() && (displayGiven || columnsGiven)) {
        parsed.error = "--display and --columns need --picture FILE";
    }
    return parsed;
}

const char* PictureOptionsHelp() {
    return "  --picture FILE.png|.svg|.pdf     draw the finished measurement's display into FILE\n"
           "                                   (PDF: one printed page)\n"
           "  --display chart|meter|crossing   the display to draw                (default chart)\n"
           "  --columns t,dt,v|none            the level-crossing display's columns (default "
           "all)\n"
           "  --size WxH                       PNG/SVG size, each side 100..8000 (default "
           "1920x1080)\n";
}

}  // namespace sonotime
