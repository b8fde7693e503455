/*
 * Turns the texts of the picture options into a format, a size, a set of columns or a display. A
 * text that cannot be read gives false or an empty optional, and the wording of any message is
 * left to the caller. ReadPictureSize() stores nothing until both sides are valid, whereas
 * ReadPictureColumns() changes the view as it reads, so the view must not be used after it returns
 * false.
 */
#include "PictureOptions.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <sstream>
#include <string_view>
#include <utility>

namespace sonotime {
namespace {

std::string Lower(std::string text) {
    // std::tolower() is undefined for negative values, which a plain char may hold for the
    // non-ASCII bytes of a path; hence the unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::optional<int> ParseSide(std::string_view text) {
    int value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "100px" is refused, as is one too large for an
    // int, which from_chars reports in ec.
    if (text.empty() || result.ec != std::errc() || result.ptr != text.data() + text.size() ||
        value < PictureOptions::MinSide || value > PictureOptions::MaxSide) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

bool PictureOptions::ShowsResultsOf(Experiment experiment) const {
    return results || (report && format == PictureFormat::Pdf && experiment != Experiment::Gate);
}

ViewState PictureOptions::AllColumns() {
    ViewState view;
    view.showTimeInstants = view.showTimeDifferences = view.showObjectSpeed = true;
    return view;
}

std::optional<PictureFormat> PictureFormatOf(const std::string& path) {
    const std::string lower = Lower(path);
    const std::pair<const char*, PictureFormat> endings[] = {
        {".png", PictureFormat::Png}, {".svg", PictureFormat::Svg}, {".pdf", PictureFormat::Pdf}};
    for (const auto& [extension, format] : endings) {
        const std::string ending(extension);
        // A path that is nothing but the ending, such as ".png", names no format.
        if (lower.size() > ending.size() && lower.ends_with(ending)) {
            return format;
        }
    }
    return std::nullopt;
}

bool ReadPictureSize(const std::string& text, PictureOptions& picture) {
    // The first x splits the text: "1920x1080x2" leaves "1080x2" for the height, which ParseSide()
    // refuses.
    const auto x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return false;
    }
    const auto width = ParseSide(std::string_view(text).substr(0, x));
    const auto height = ParseSide(std::string_view(text).substr(x + 1));
    if (!width || !height) {
        return false;
    }
    picture.width = *width;
    picture.height = *height;
    return true;
}

bool ReadPictureColumns(const std::string& text, ViewState& view) {
    // The list replaces the columns shown so far: "t,v" leaves the time differences hidden even if
    // they were on before.
    view.showTimeInstants = view.showTimeDifferences = view.showObjectSpeed = false;
    if (text == "none") {
        return true;
    }
    // std::getline() yields no empty piece after a final comma, so "t," would pass the loop. A
    // leading or doubled comma does yield one, and the loop refuses it.
    if (text.empty() || text.back() == ',') {
        return false;
    }
    std::stringstream list(text);
    std::string column;
    while (std::getline(list, column, ',')) {
        if (column == "t") {
            view.showTimeInstants = true;
        } else if (column == "dt") {
            view.showTimeDifferences = true;
        } else if (column == "v") {
            view.showObjectSpeed = true;
        } else {
            return false;
        }
    }
    return true;
}

std::optional<DisplayMode> DisplayModeNamed(const std::string& name) {
    if (name == "chart") {
        return DisplayMode::Chart;
    }
    if (name == "meter") {
        return DisplayMode::Meter;
    }
    if (name == "crossing") {
        return DisplayMode::LevelCrossing;
    }
    return std::nullopt;
}

}  // namespace sonotime
