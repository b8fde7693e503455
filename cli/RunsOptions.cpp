/*
 * Reads one RUN=VALUE or RUN=VALUE:UNCERTAINTY argument. The text is cut at its first equals sign
 * and then at the first colon after it, and each piece must be a number to its last character. The
 * first failure sets the problem text and returns nothing; on success the problem text is left as
 * it was.
 */
#include "RunsOptions.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace sonotime {
namespace {

// The whole of `text` as a finite number written with a full stop, or nothing ("nan", "inf",
// "0.4x" and "" are none).
std::optional<double> FiniteNumber(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Parsing stops at the first character that does not fit, so \"0.4x\" ends before the end of
    // the text. \"1e999\" sets the error, while \"nan\" and \"inf\" parse and are dropped by the
    // finiteness test.
    if (text.empty() || error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<RunsOptions::RunValue> ReadRunValue(std::string_view text, std::string& problem) {
    const std::string quoted = "'" + std::string(text) + "'";
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
        problem = "must be RUN=VALUE or RUN=VALUE:UNCERTAINTY, not " + quoted;
        return std::nullopt;
    }
    const std::string_view runText = text.substr(0, equals);
    int run = 0;
    const auto [stop, error] =
        std::from_chars(runText.data(), runText.data() + runText.size(), run);
    // Numbers too large for an int set the error, and \"0\" or \"-2\" parse but fall below 1.
    if (runText.empty() || error != std::errc() || stop != runText.data() + runText.size() ||
        run < 1) {
        problem = "must begin with a run number from 1, not '" + std::string(runText) + "'";
        return std::nullopt;
    }
    std::string_view valueText = text.substr(equals + 1);
    std::string_view uncertaintyText;
    if (const auto colon = valueText.find(':'); colon != std::string_view::npos) {
        uncertaintyText = valueText.substr(colon + 1);
        valueText = valueText.substr(0, colon);
        // \"3=0.4:\" is refused here because further down an empty uncertainty means that none was
        // given.
        if (uncertaintyText.empty()) {
            problem = "needs an uncertainty after the colon in " + quoted;
            return std::nullopt;
        }
    }
    const auto value = FiniteNumber(valueText);
    if (!value) {
        problem = "the value of run " + std::to_string(run) + " must be a finite number, not '" +
                  std::string(valueText) + "'";
        return std::nullopt;
    }
    RunsOptions::RunValue read{run, {*value, 0.0}};
    if (!uncertaintyText.empty()) {
        const auto uncertainty = FiniteNumber(uncertaintyText);
        if (!uncertainty) {
            problem = "the uncertainty of run " + std::to_string(run) +
                      " must be a finite number, not '" + std::string(uncertaintyText) + "'";
            return std::nullopt;
        }
        read.value.uncertainty = *uncertainty;
    }
    // A negative uncertainty, as in \"3=0.4:-1\", is still a finite number and has passed the
    // tests so far, so the value and its uncertainty are judged together here.
    if (const std::string why = VariedQuantity::ValueProblem(read.value); !why.empty()) {
        problem = "run " + std::to_string(run) + ": " + why;
        return std::nullopt;
    }
    return read;
}

}  // namespace sonotime
