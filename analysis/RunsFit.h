#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Experiment.h"

namespace sonotime {

// The laws a series of runs is fitted with, against the quantity varied from run to run:
// a line, a line through the origin, a power law y = c x^k, and the linearisations y^2
// against x, y against 1/x and y against sin x (x in degrees).
enum class RunsLaw { Line, Origin, Power, Square, Inverse, Sine };

// One run as the fit over runs sees it: the value entered for it, its main result, and
// whether it is left out of the graph.
struct RunPoint {
    int run = 0;
    std::optional<Measured> value;  // the varied quantity; uncertainty 0: none given
    std::optional<double> result;
    std::optional<double> resultUncertainty;
    bool leftOut = false;
};

// A law fitted to the results of several runs, weighted by the results' uncertainties when
// every usable run has one. What cannot be fitted says why in `problem`, and then has no
// parameters; no number is ever NaN or infinite.
struct RunsFit {
    struct Parameter {
        std::string name;
        double value = 0.0;
        std::optional<double> uncertainty;
    };
    struct Derived {
        std::string name;
        std::string unit;
        double value = 0.0;
        std::optional<double> uncertainty;
    };
    // A run the fit passes by, and why ("no value", "no result", "left out").
    struct Omission {
        int run = 0;
        std::string reason;
    };

    static constexpr const char* NotEnoughRuns = "not enough runs";

    RunsLaw law = RunsLaw::Line;
    int used = 0;  // runs the fit is made of
    bool weighted = false;
    std::vector<Omission> omitted;
    std::vector<Parameter> parameters;  // line: slope, intercept; origin: slope; power: c, k
    std::optional<Derived> derived;     // pendulum, T^2 against L in m: g
    std::string problem;                // empty when the law is fitted

    // `experiment` and `unit` (the varied quantity's) decide the derived value.
    static RunsFit Of(const std::vector<RunPoint>& runs, RunsLaw law, Experiment experiment,
                      std::string_view unit);

    // The fitted curve's result at x, for the graph; empty where it has none (no fit, x
    // outside the law's domain).
    std::optional<double> At(double x) const;

    // The law's straight-line form, in which it is fitted: x and y as the line sees them
    // (logarithms of both for a power law, y^2 for the square, 1/x, sin x), and an uncertainty
    // of either carried over to first order. Not finite outside the law's domain.
    static double LineX(RunsLaw law, double x);
    static double LineY(RunsLaw law, double y);
    static double LineXSigma(RunsLaw law, double x, double sigma);
    static double LineYSigma(RunsLaw law, double y, double sigma);

    // "line", "origin", "power", "square", "inverse", "sine", and what a user reads.
    static std::string_view KeyOf(RunsLaw law);
    static std::string_view TitleOf(RunsLaw law);
    static std::optional<RunsLaw> Keyed(std::string_view key);
    static const std::vector<RunsLaw>& All();
};

}  // namespace sonotime
