#pragma once

#include <cstdint>
#include <string>

#include "CrossingSnapshot.h"
#include "ExperimentResults.h"

namespace sonotime {

// What the live page shows of the shown run, apart from its picture.
struct LiveViewRun {
    std::string name;  // the run's line in the list, or empty without a run
    bool measuring = false;
    const CrossingSnapshot* tables = nullptr;    // null: no rows
    const ExperimentResults* results = nullptr;  // the run's results, null without
    std::int64_t pictureVersion = 0;             // changes whenever the chart's picture does
    std::int64_t sentAtMs = 0;                   // wall-clock milliseconds when the state was made
    bool workbook = false;                       // the run can be downloaded as a workbook
    const CrossingSnapshot* tablesB = nullptr;   // gate B's rows with two gates, else null
};

// The page's state as one line of JSON: the run, a row a passage with the cells written as the
// window's crossing table writes them (empty where it shows none), gate B's rows as well with two
// gates ("rowsB"), and the results that have a value, with their uncertainty. Nothing in it
// comes from a viewer.
std::string LiveViewStateJson(const LiveViewRun& run);
// The same without the rows and the results, for a page that has them: the picture changed.
std::string LiveViewPictureJson(const LiveViewRun& run);

// A text as a JSON string, quotes included.
std::string JsonString(std::string_view text);

}  // namespace sonotime
