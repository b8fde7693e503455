/*
 * Fits a law to a series of runs by way of a straight line. Of sorts the runs into usable and
 * omitted, checks the law's domain, maps each point with LineX, LineY and LineYSigma, and turns
 * the line's coefficients back into the law's parameters. At evaluates the law from those
 * parameters and relies on the order in which Of pushed them. A failure sets `problem` before any
 * parameter is pushed, and At then gives no curve.
 */
#include "RunsFit.h"

#include <cmath>
#include <numbers>

#include "LineFit.h"
#include "SettingRules.h"

namespace sonotime {

namespace {

std::string Number(double value) {
    return SettingRule<double>::Text(value);
}

// How many runs the law needs: a power law has two parameters fitted to logarithms and is
// not tested by two points, so it asks for a third.
int RunsNeeded(RunsLaw law) {
    return law == RunsLaw::Power ? 3 : 2;
}

// Why x (and y) cannot be put into the law's linear form, or empty.
std::string DomainProblem(RunsLaw law, int run, double x, double y) {
    switch (law) {
        case RunsLaw::Power:
            if (!(x > 0.0)) {
                return "a power law needs every value above 0; run " + std::to_string(run) +
                       " has " + Number(x);
            }
            if (!(y > 0.0)) {
                return "a power law needs every result above 0; run " + std::to_string(run) +
                       " has " + Number(y);
            }
            return {};
        case RunsLaw::Inverse:
            if (x == 0.0) {
                return "y against 1/x needs no value of 0; run " + std::to_string(run) + " has 0";
            }
            return {};
        default:
            return {};
    }
}

// Metres per unit of a length, for the laws whose derived value is a length's: empty for
// any other unit.
std::optional<double> MetresPer(std::string_view unit) {
    if (unit == "m") {
        return 1.0;
    }
    if (unit == "cm") {
        return 0.01;
    }
    if (unit == "mm") {
        return 0.001;
    }
    return std::nullopt;
}

}  // namespace

RunsFit RunsFit::Of(const std::vector<RunPoint>& runs, RunsLaw law, Experiment experiment,
                    std::string_view unit) {
    RunsFit fit;
    fit.law = law;
    std::vector<const RunPoint*> usable;
    for (const RunPoint& point : runs) {
        // The first reason that applies is the one recorded: a left-out run that also lacks a
        // value is listed as "left out".
        if (point.leftOut) {
            fit.omitted.push_back({point.run, "left out"});
        } else if (!point.value || !std::isfinite(point.value->value)) {
            fit.omitted.push_back({point.run, "no value"});
        } else if (!point.result || !std::isfinite(*point.result)) {
            fit.omitted.push_back({point.run, "no result"});
        } else {
            usable.push_back(&point);
        }
    }
    // Counted before the domain check, so a series that is too short says so even when one of its
    // values would also break the law.
    if (static_cast<int>(usable.size()) < RunsNeeded(law)) {
        fit.problem = NotEnoughRuns;
        return fit;
    }
    // One run outside the domain fails the whole fit. Passed on, its logarithm or reciprocal would
    // not be finite, and LineFit would skip the point without any omission being listed.
    for (const RunPoint* point : usable) {
        const std::string problem =
            DomainProblem(law, point->run, point->value->value, *point->result);
        if (!problem.empty()) {
            fit.problem = problem;
            return fit;
        }
    }
    // Weights only when every run has one: a run without would otherwise count as exact or
    // be dropped, and neither is what it measured.
    fit.weighted = true;
    for (const RunPoint* point : usable) {
        const double sigma = point->resultUncertainty.value_or(0.0);
        if (!(sigma > 0.0) || !std::isfinite(sigma)) {
            fit.weighted = false;
        }
    }
    std::vector<double> x, y, sigma;
    for (const RunPoint* point : usable) {
        const double result = *point->result;
        x.push_back(LineX(law, point->value->value));
        y.push_back(LineY(law, result));
        // `sigma` stays empty for an unweighted fit, which is how LineFit is told so. Reading the
        // uncertainty here relies on `weighted`, which holds only when every usable run has one.
        if (fit.weighted) {
            sigma.push_back(LineYSigma(law, result, *point->resultUncertainty));
        }
    }
    const LineFit line = law == RunsLaw::Origin ? LineFit::ThroughOrigin(x, y, sigma)
                                                : LineFit::Weighted(x, y, sigma);
    fit.used = line.count;
    // Counted again because the mapping can lose points: a result of 1e200 overflows when squared,
    // and LineFit leaves it out.
    if (line.count < RunsNeeded(law)) {
        fit.problem = NotEnoughRuns;
        return fit;
    }
    if (!line.slope || !line.intercept) {
        fit.problem = "every run has the same value: no line is defined";
        return fit;
    }
    if (law == RunsLaw::Origin) {
        fit.parameters.push_back({"slope", *line.slope, line.slopeError});
    } else if (law == RunsLaw::Power) {
        // The fitted line is ln y = ln c + k ln x, so the intercept is ln c. Its exponential
        // overflows from about 710 on.
        const double c = std::exp(*line.intercept);
        if (!std::isfinite(c)) {
            fit.problem = "the power law's factor is out of range";
            return fit;
        }
        std::optional<double> cError;
        if (line.interceptError) {
            // To first order an error of ln c is a relative error of c: c = 2 with an intercept
            // error of 0.05 gives 0.1.
            cError = c * *line.interceptError;
        }
        // The factor comes before the exponent here, while the other laws put the slope first; At
        // picks its indices accordingly.
        fit.parameters.push_back({"c", c, cError});
        fit.parameters.push_back({"k", *line.slope, line.slopeError});
    } else {
        fit.parameters.push_back({"slope", *line.slope, line.slopeError});
        fit.parameters.push_back({"intercept", *line.intercept, line.interceptError});
    }

    // A pendulum's T^2 = (4 pi^2 / g) L: g from the slope, with the slope's relative
    // uncertainty. A slope that is not positive gives no g rather than a negative one.
    const std::optional<double> metres = MetresPer(unit);
    if (experiment == Experiment::Pendulum && law == RunsLaw::Square && metres &&
        *line.slope > 0.0) {
        // The slope is per unit of length as entered: 0.0403 s^2 per cm becomes 4.03 s^2 per m,
        // and g comes out near 9.80.
        const double slopePerMetre = *line.slope / *metres;
        const double g = 4.0 * std::numbers::pi * std::numbers::pi / slopePerMetre;
        std::optional<double> gError;
        if (line.slopeError) {
            // The unit cancels in this ratio, so both slopes can stay per unit as entered.
            gError = g * *line.slopeError / *line.slope;
        }
        if (std::isfinite(g) && (!gError || std::isfinite(*gError))) {
            fit.derived = Derived{"g", "m/s^2", g, gError};
        }
    }
    return fit;
}

// Does no domain check of its own: a power law's 0 becomes minus infinity, which is why Of calls
// DomainProblem first. The sine takes degrees, so 30 gives 0.5.
double RunsFit::LineX(RunsLaw law, double x) {
    switch (law) {
        case RunsLaw::Power:
            return std::log(x);
        case RunsLaw::Inverse:
            return 1.0 / x;
        case RunsLaw::Sine:
            return std::sin(x * std::numbers::pi / 180.0);
        default:
            return x;
    }
}

double RunsFit::LineY(RunsLaw law, double y) {
    switch (law) {
        case RunsLaw::Power:
            return std::log(y);
        case RunsLaw::Square:
            return y * y;
        default:
            return y;
    }
}

// The uncertainty is multiplied by the size of the mapping's derivative at y: for the square, y =
// 2 with sigma 0.1 gives 0.4. The power law divides by y without taking its absolute value, so y
// must be positive.
double RunsFit::LineYSigma(RunsLaw law, double y, double sigma) {
    switch (law) {
        case RunsLaw::Power:
            return sigma / y;
        case RunsLaw::Square:
            return 2.0 * std::abs(y) * sigma;
        default:
            return sigma;
    }
}

// Works as LineYSigma does, for x: with 1/x, x = 2 and sigma 0.1 give 0.025. For the sine, sigma
// is in degrees and its effect fades to nothing towards 90. Of does not use this, so uncertainties
// of x do not weight the fit.
double RunsFit::LineXSigma(RunsLaw law, double x, double sigma) {
    switch (law) {
        case RunsLaw::Power:
            return sigma / x;
        case RunsLaw::Inverse:
            return sigma / (x * x);
        case RunsLaw::Sine:
            return std::abs(std::cos(x * std::numbers::pi / 180.0)) * sigma * std::numbers::pi /
                   180.0;
        default:
            return sigma;
    }
}

std::optional<double> RunsFit::At(double x) const {
    if (!problem.empty() || parameters.empty()) {
        return std::nullopt;
    }
    const double slope = law == RunsLaw::Power ? parameters[1].value : parameters[0].value;
    // A line through the origin has one parameter, hence the 0. For a power law this picks up k,
    // which its case below does not use.
    const double intercept = parameters.size() > 1 ? parameters[1].value : 0.0;
    double y = 0.0;
    switch (law) {
        case RunsLaw::Line:
        case RunsLaw::Origin:
            y = intercept + slope * x;
            break;
        case RunsLaw::Power:
            if (!(x > 0.0)) {
                return std::nullopt;
            }
            y = parameters[0].value * std::pow(x, slope);
            break;
        case RunsLaw::Square: {
            // The fitted line may run below zero, where y^2 has no root: intercept 1 and slope
            // -0.5 give -1 at x = 4, so the curve has no point there.
            const double square = intercept + slope * x;
            if (square < 0.0) {
                return std::nullopt;
            }
            y = std::sqrt(square);
            break;
        }
        case RunsLaw::Inverse:
            if (x == 0.0) {
                return std::nullopt;
            }
            y = intercept + slope / x;
            break;
        case RunsLaw::Sine:
            y = intercept + slope * std::sin(x * std::numbers::pi / 180.0);
            break;
    }
    // Catches overflow, such as a large power of x, so that a caller gets no value instead of
    // infinity.
    if (!std::isfinite(y)) {
        return std::nullopt;
    }
    return y;
}

std::string_view RunsFit::KeyOf(RunsLaw law) {
    switch (law) {
        case RunsLaw::Line:
            return "line";
        case RunsLaw::Origin:
            return "origin";
        case RunsLaw::Power:
            return "power";
        case RunsLaw::Square:
            return "square";
        case RunsLaw::Inverse:
            return "inverse";
        case RunsLaw::Sine:
            return "sine";
    }
    return "line";
}

std::string_view RunsFit::TitleOf(RunsLaw law) {
    switch (law) {
        case RunsLaw::Line:
            return "Line y = a + b x";
        case RunsLaw::Origin:
            return "Line through the origin y = b x";
        case RunsLaw::Power:
            return "Power law y = c x^k";
        case RunsLaw::Square:
            return "y^2 against x";
        case RunsLaw::Inverse:
            return "y against 1/x";
        case RunsLaw::Sine:
            return "y against sin x (degrees)";
    }
    return "";
}

// Searches through KeyOf, so both directions share one spelling. The match is exact, case
// included, and an unknown key gives an empty result.
std::optional<RunsLaw> RunsFit::Keyed(std::string_view key) {
    for (RunsLaw law : All()) {
        if (KeyOf(law) == key) {
            return law;
        }
    }
    return std::nullopt;
}

// Built on the first call and shared by later ones. A new law must be added here as well as to the
// switches, or Keyed will not find it.
const std::vector<RunsLaw>& RunsFit::All() {
    static const std::vector<RunsLaw> all = {RunsLaw::Line,   RunsLaw::Origin,  RunsLaw::Power,
                                             RunsLaw::Square, RunsLaw::Inverse, RunsLaw::Sine};
    return all;
}

}  // namespace sonotime
