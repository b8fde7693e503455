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
// results unless another table is asked for, --experiment pendulum records every other passage
// and --experiment two-gates reads both channels (unless --pendulum or --gates say otherwise),
// and the experiment of two gates is Two gates. `given`: the options written on the command
// line.
void ApplyExperimentDefaults(MeasurementOptions& options, const std::set<std::string>& given);

// The experiment's options that only make sense together: empty, or what is missing or out of
// range.
std::string CheckExperimentOptions(const MeasurementOptions& options);

}  // namespace sonotime
