#pragma once

#include <optional>
#include <string>

#include "Run.h"
#include "ViewState.h"

namespace sonotime {

// The kinds of picture file, as the file name's ending says.
enum class PictureFormat { Png, Svg, Pdf };

// Where and how the finished measurement's display is drawn into a picture file.
struct PictureOptions {
    static constexpr int MinSide = 100;
    static constexpr int MaxSide = 8000;
    static constexpr int DefaultWidth = 1920;
    static constexpr int DefaultHeight = 1080;

    std::string path;  // empty: no picture
    PictureFormat format = PictureFormat::Png;
    ViewState view = AllColumns();  // the display and its columns
    int width = DefaultWidth;       // image size of a PNG or SVG; a PDF is one page
    int height = DefaultHeight;
    // A PDF holds the printed report: the display, then the run's header and every row of its
    // table. `source` names what was measured on the report (a recording, a document's run).
    bool report = false;
    std::string source;
    // A document's run analysed again (analyze DOCUMENT --run N): the report gives its number,
    // start and what the document keeps of its sound, not those of a measurement of its own.
    std::optional<Run> documentRun;
    // The experiment's results plot in place of a display (--display results).
    bool results = false;

    // Whether the picture shows an experiment's results: the results plot, or a printed report
    // of any experiment but the plain gate (which prints its results after its table).
    bool ShowsResultsOf(Experiment experiment) const;

    // The level-crossing display shows all its columns unless told otherwise.
    static ViewState AllColumns();
};

// The format a file name's ending names (.png, .svg, .pdf in any case), if any.
std::optional<PictureFormat> PictureFormatOf(const std::string& path);

// Reads "WIDTHxHEIGHT" with each side from MinSide to MaxSide into `picture`; false when the
// text is not such a size.
bool ReadPictureSize(const std::string& text, PictureOptions& picture);

// Reads a comma-separated list of t, dt and v, or "none", into the view's columns; false when
// the text is not such a list.
bool ReadPictureColumns(const std::string& text, ViewState& view);

// "chart", "meter" or "crossing" as the display it names.
std::optional<DisplayMode> DisplayModeNamed(const std::string& name);

}  // namespace sonotime
