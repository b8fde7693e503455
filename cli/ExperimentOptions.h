#pragma once

#include <optional>
#include <set>
#include <string>

#include <CLI/CLI.hpp>

namespace sonotime {

struct CliRequest;
struct MeasurementOptions;

// The options of an experiment and its results (--experiment, the parameters' uncertainties,
// the amplitude, the pulley, --exclude), for analyze and record alike.
void AddExperimentOptions(CLI::App& command, CliRequest& request);

// What the experiment's options imply once the command line is read: --experiment prints the
// results unless another table is asked for, a pendulum records every other passage, two gates
// with their experiment read both channels. `given`: the options written on the command line.
void ApplyExperimentDefaults(MeasurementOptions& options, const std::set<std::string>& given);

// The experiment's options that only make sense together: empty, or what is missing or out of
// range.
std::string CheckExperimentOptions(const MeasurementOptions& options);

// "3,7,12": passage numbers from 0, in any order; empty when the text is not such a list.
std::optional<std::set<int>> ReadPassageList(const std::string& text);

}  // namespace sonotime
