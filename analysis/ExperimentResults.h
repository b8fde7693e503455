#pragma once

#include <optional>
#include <string>
#include <vector>

#include "CrossingTables.h"
#include "CrossingUncertainty.h"
#include "Experiment.h"
#include "GatePairing.h"
#include "LeftOutPassages.h"
#include "SampleStatistics.h"

namespace sonotime {

// The answer of a run for its experiment: each result as a value with its standard
// uncertainty, unit and N, the parts the uncertainty is made of, and the points a results plot
// shows. Computed from the crossing tables alone (and, where the run's values are at hand, from
// how sure each crossing time is), so the window, the command line and a document's run give
// the same numbers. A result that cannot be computed has no value ("not enough passages"):
// a mean needs two values, a fit three points; no value is ever NaN or infinite.
struct ExperimentResults {
    // What the standard uncertainty is made of, each part in the result's unit; the parts are
    // independent and add in quadrature.
    struct Budget {
        double statistical = 0.0;  // the scatter: standard error of a mean or of a fit
        double parameters = 0.0;   // the entered parameters' uncertainties
        double clock = 0.0;        // the sound card's clock rate
        // The crossing times' own uncertainty, from the signal; empty when the run's values
        // were not at hand.
        std::optional<double> crossings;
        double Combined() const;
    };

    struct Result {
        std::string quantity;
        std::string unit;
        int count = 0;  // N: the values (or points) it is computed from
        std::optional<double> value;
        std::optional<double> uncertainty;
        Budget budget;
        // The values a mean is taken of (their deviation, minimum and maximum); empty for a
        // result of a fit.
        std::optional<SampleStatistics> spread;
        // Without a value: what the result needs that the experiment lacks ("needs the
        // pendulum's length L"); empty when only passages are missing.
        std::string missing;
        // What stands in place of a missing value: `missing`, or "not enough passages".
        std::string WhyNoValue() const;
    };

    // A point of the results plot; `passage` is the table row it comes from (the first of a
    // pair), `leftOut` whether the results pass it by.
    struct Point {
        double x = 0.0;
        double y = 0.0;
        int passage = 0;
        bool leftOut = false;
    };
    struct Plot {
        std::string xName, xUnit, yName, yUnit;
        std::vector<Point> points;
        // A fitted line y = intercept + slope x, or a mean with the band of one standard
        // deviation around it.
        std::optional<double> slope, intercept;
        std::optional<double> mean, band;
    };

    static constexpr const char* NotEnoughPassages = "not enough passages";
    // The sound card's clock rate as a relative standard uncertainty, until a calibration
    // gives a figure of its own.
    static constexpr double DefaultClockUncertainty = 100e-6;

    Experiment experiment = Experiment::Gate;
    // Empty when every passage is left out.
    std::vector<Result> results;
    Plot plot;

    // One gate (every experiment but two gates), without the passages `leftOut`. `crossings`
    // may be null.
    static ExperimentResults Of(const CrossingTables& tables, const ExperimentSetup& setup,
                                const LeftOutPassages& leftOut,
                                const CrossingUncertainty* crossings,
                                double clockUncertainty = DefaultClockUncertainty);
    // Two gates: the pairs of `pairing`, made of `gateA` and `gateB` (their crossing times'
    // uncertainties, each may be null); the left-out passages are rows of the gates table.
    static ExperimentResults OfPairs(const GatePairing& pairing, const GatePairing::Gate& gateA,
                                     const GatePairing::Gate& gateB, const LeftOutPassages& leftOut,
                                     const CrossingUncertainty* crossingsA,
                                     const CrossingUncertainty* crossingsB,
                                     const ExperimentSetup& setup,
                                     double clockUncertainty = DefaultClockUncertainty);

    // The result named `quantity`, or null.
    const Result* Find(const std::string& quantity) const;
};

}  // namespace sonotime
