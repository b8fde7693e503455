#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "SettingRules.h"

namespace sonotime {

// The checks of sonotime-cli's option values. Each refuses a value with a text that says what
// the option takes and what it was given ("must be an integer from 4 to 441, not '3'"), which
// the command line puts after the option's name.

// A number written with %g: 0.0001, 10, 20000.
std::string NumberText(double value);

CLI::Validator IntegerFrom(int min, int max);
// The range of a setting, as the options dialog and the document reader hold it too.
CLI::Validator IntegerFrom(const SettingRule<std::int64_t>& rule);
CLI::Validator NumberFrom(const SettingRule<double>& rule, const std::string& what = "a number");
// A whole number from 1 up; `what` names it ("a run number").
CLI::Validator PositiveInteger(const std::string& what);
// A finite number from `min` to `max`; `what` names it ("a number", "a number of metres").
CLI::Validator NumberFrom(double min, double max, const std::string& what = "a number");
// A finite number greater than 0 and at most `max`.
CLI::Validator PositiveNumberUpTo(double max, const std::string& what = "a number");
CLI::Validator PositiveNumber(const std::string& what = "a number");
CLI::Validator OneOf(const std::vector<std::string>& names);
CLI::Validator NotEmpty(const std::string& what);

// The capture rates a user may choose, as the options name them: "11025", "22050", "44100".
std::vector<std::string> SampleRateNames();
// The names joined by `separator`: "raw, average" or "raw|average".
std::string JoinNames(const std::vector<std::string>& names, const std::string& separator);

}  // namespace sonotime
