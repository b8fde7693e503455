#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Experiment.h"
#include "RunsFit.h"
#include "VariedQuantity.h"

namespace sonotime {

// What `sonotime-cli runs DOCUMENT` is asked for besides the document: the table it prints, the
// law it fits, and what it writes into the document before (values, the quantity, a recording
// added as a run).
struct RunsOptions {
    // The runs with their settings (the listing), or the results over runs.
    enum class Table { Runs, Results };

    // --set-value RUN=VALUE[:UNCERTAINTY]
    struct RunValue {
        int run = 0;
        Measured value;
    };

    Table table = Table::Runs;
    std::optional<RunsLaw> fit;  // implies the results table
    std::vector<RunValue> values;
    std::optional<VariedQuantity> quantity;
    std::string add;  // a recording to analyse and add as a new run; empty: none

    bool Writes() const { return !values.empty() || quantity.has_value() || !add.empty(); }
};

// "3=0.4" or "3=0.4:0.001": the run's number from 1, its value and its uncertainty (0 when none
// is given), each a finite number, the uncertainty not negative. Empty with the reason in
// `problem` otherwise.
std::optional<RunsOptions::RunValue> ReadRunValue(std::string_view text, std::string& problem);

}  // namespace sonotime
