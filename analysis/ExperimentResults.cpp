#include "ExperimentResults.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "LineFit.h"
#include "PendulumGravity.h"
#include "PicketFence.h"

namespace sonotime {
namespace {

using Result = ExperimentResults::Result;

double Square(double x) {
    return x * x;
}

double Relative(const Measured& quantity) {
    return quantity.value > 0.0 ? quantity.uncertainty / quantity.value : 0.0;
}

std::optional<double> IfFinite(double value) {
    return std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

// The variance a linear combination of the crossing times inherits from their own
// uncertainties: each time's coefficient times its standard uncertainty, added in quadrature.
// A crossing whose uncertainty the signal could not tell counts with the mean variance of those
// it could; with none known the part stays unknown.
class Propagation {
  public:
    Propagation(const CrossingUncertainty* crossings, std::size_t entries, std::size_t exits)
        : crossings(crossings), entryWeights(entries, 0.0), exitWeights(exits, 0.0) {}

    void AddEntry(std::size_t passage, double weight) { entryWeights[passage] += weight; }
    void AddExit(std::size_t passage, double weight) { exitWeights[passage] += weight; }

    std::optional<double> StandardDeviation() const {
        if (crossings == nullptr) {
            return std::nullopt;
        }
        double known = 0.0;
        double unknownWeights = 0.0;
        double variances = 0.0;
        int counted = 0;
        const auto add = [&](const std::vector<double>& weights,
                             const std::vector<double>& sigmas) {
            for (std::size_t i = 0; i < weights.size(); ++i) {
                if (weights[i] == 0.0) {
                    continue;
                }
                const double sigma = i < sigmas.size() ? sigmas[i] : std::nan("");
                if (std::isfinite(sigma)) {
                    known += Square(weights[i] * sigma);
                    variances += Square(sigma);
                    ++counted;
                } else {
                    unknownWeights += Square(weights[i]);
                }
            }
        };
        add(entryWeights, crossings->entries);
        add(exitWeights, crossings->exits);
        if (counted == 0) {
            return unknownWeights > 0.0 ? std::nullopt : std::optional<double>(0.0);
        }
        return IfFinite(std::sqrt(known + unknownWeights * variances / counted));
    }

  private:
    const CrossingUncertainty* crossings;
    std::vector<double> entryWeights;
    std::vector<double> exitWeights;
};

// Fills a result's value and uncertainty from its budget; a value that is not a number leaves
// the result without one.
void Complete(Result& result, double value) {
    if (!std::isfinite(value) || !std::isfinite(result.budget.Combined())) {
        result.value.reset();
        result.uncertainty.reset();
        return;
    }
    result.value = value;
    result.uncertainty = result.budget.Combined();
}

// The mean of `values` as a result: its standard error, a relative parameter part, the clock
// (`clockPower`: the power of time the quantity goes with) and the crossings' part.
Result MeanResult(const char* quantity, const char* unit, const std::vector<double>& values,
                  std::optional<double> crossings, double relativeParameters, int clockPower,
                  double clockUncertainty) {
    Result result;
    result.quantity = quantity;
    result.unit = unit;
    const SampleStatistics statistics = SampleStatistics::Of(values);
    result.count = statistics.count;
    if (!statistics.standardError) {
        return result;
    }
    const double mean = *statistics.mean;
    result.spread = statistics;
    result.budget.statistical = *statistics.standardError;
    result.budget.parameters = std::abs(mean) * relativeParameters;
    result.budget.clock = std::abs(mean) * std::abs(clockPower) * clockUncertainty;
    result.budget.crossings = crossings;
    Complete(result, mean);
    return result;
}

// Weights of the line fit's slope and intercept on each point's y: slope = sum w_i y_i.
struct FitWeights {
    std::vector<double> slope;
    std::vector<double> intercept;
};

FitWeights WeightsOf(const std::vector<double>& x) {
    FitWeights weights;
    const double n = static_cast<double>(x.size());
    double meanX = 0.0;
    for (const double value : x) {
        meanX += value / n;
    }
    double sxx = 0.0;
    for (const double value : x) {
        sxx += Square(value - meanX);
    }
    for (const double value : x) {
        const double w = (value - meanX) / sxx;
        weights.slope.push_back(w);
        weights.intercept.push_back(1.0 / n - meanX * w);
    }
    return weights;
}

// A picket fence or a pulley: the rate `spacing` / interval of each pair, a line fitted to it
// over time. Gives the slope and the intercept as results, their crossings' part propagated
// through each rate's dependence on its two entry times (the middle times' share is of the
// second order).
struct RateFit {
    Result slope;
    Result intercept;
};

RateFit FitRates(const CrossingTables& tables, double spacing, const LeftOutPassages& leftOut,
                 const CrossingUncertainty* crossings, double clockUncertainty,
                 ExperimentResults::Plot& plot) {
    const PicketFence fence = PicketFence::From(tables.entryTimes, spacing, leftOut.Numbers());
    std::vector<double> x;
    std::vector<double> y;
    std::vector<const PicketFence::Row*> used;
    for (const PicketFence::Row& row : fence.rows) {
        plot.points.push_back({row.time, row.velocity, row.first, row.leftOut});
        if (!row.leftOut) {
            x.push_back(row.time);
            y.push_back(row.velocity);
            used.push_back(&row);
        }
    }
    RateFit fit;
    fit.slope.count = fit.intercept.count = static_cast<int>(x.size());
    if (!fence.fit.slopeError || x.size() < 3) {
        return fit;
    }
    plot.slope = fence.fit.slope;
    plot.intercept = fence.fit.intercept;
    const FitWeights weights = WeightsOf(x);
    Propagation slopePart(crossings, tables.entryTimes.size(), 0);
    Propagation interceptPart(crossings, tables.entryTimes.size(), 0);
    for (std::size_t i = 0; i < used.size(); ++i) {
        // d rate / d t_first = rate / interval, d rate / d t_second = -rate / interval.
        const double sensitivity = used[i]->velocity / used[i]->interval;
        const auto first = static_cast<std::size_t>(used[i]->first);
        slopePart.AddEntry(first, weights.slope[i] * sensitivity);
        slopePart.AddEntry(first + 1, -weights.slope[i] * sensitivity);
        interceptPart.AddEntry(first, weights.intercept[i] * sensitivity);
        interceptPart.AddEntry(first + 1, -weights.intercept[i] * sensitivity);
    }
    fit.slope.budget.statistical = *fence.fit.slopeError;
    fit.slope.budget.clock = std::abs(*fence.fit.slope) * 2 * clockUncertainty;
    fit.slope.budget.crossings = slopePart.StandardDeviation();
    fit.intercept.budget.statistical = *fence.fit.interceptError;
    fit.intercept.budget.clock = std::abs(*fence.fit.intercept) * clockUncertainty;
    fit.intercept.budget.crossings = interceptPart.StandardDeviation();
    Complete(fit.slope, *fence.fit.slope);
    Complete(fit.intercept, *fence.fit.intercept);
    return fit;
}

// Pendulum mode keeps every second passage: each interval would span two stripes or spokes.
constexpr const char* NeedsEveryPassage = "needs every passage, not pendulum mode";

// A fit of rates needs the tables of every passage; from pendulum mode's it has no points.
RateFit FitRatesOfEveryPassage(const CrossingTables& tables, double spacing,
                               const LeftOutPassages& leftOut, const CrossingUncertainty* crossings,
                               double clockUncertainty, ExperimentResults::Plot& plot) {
    if (tables.pendulumMode) {
        return {};
    }
    return FitRates(tables, spacing, leftOut, crossings, clockUncertainty, plot);
}

Result Named(Result result, const char* quantity, const char* unit) {
    result.quantity = quantity;
    result.unit = unit;
    return result;
}

// Every budget part of `result` times `factor` (a result that is a fixed multiple of another),
// with a relative parameter part added.
Result Scaled(Result result, double factor, double relativeParameter) {
    if (!result.value) {
        return result;
    }
    const double value = *result.value * factor;
    result.budget.statistical *= std::abs(factor);
    result.budget.parameters = std::hypot(result.budget.parameters * std::abs(factor),
                                          std::abs(value) * relativeParameter);
    result.budget.clock *= std::abs(factor);
    if (result.budget.crossings) {
        *result.budget.crossings *= std::abs(factor);
    }
    Complete(result, value);
    return result;
}

bool EveryPassageLeftOut(std::size_t passages, const LeftOutPassages& leftOut) {
    if (passages == 0) {
        return false;
    }
    for (std::size_t k = 0; k < passages; ++k) {
        if (!leftOut.Contains(static_cast<int>(k))) {
            return false;
        }
    }
    return true;
}

// The intervals between entries whose passages both count, with their propagation.
struct Intervals {
    std::vector<double> values;
    std::vector<std::size_t> firsts;
};

Intervals IntervalsOf(const CrossingTables& tables, const LeftOutPassages& leftOut) {
    Intervals intervals;
    for (std::size_t i = 0; i < tables.intervals.size() && i + 1 < tables.entryTimes.size(); ++i) {
        const double interval = tables.intervals[i];
        if (interval > 0.0 && std::isfinite(interval) && !leftOut.Contains(static_cast<int>(i)) &&
            !leftOut.Contains(static_cast<int>(i + 1))) {
            intervals.values.push_back(interval);
            intervals.firsts.push_back(i);
        }
    }
    return intervals;
}

std::optional<double> MeanIntervalCrossings(const Intervals& intervals, std::size_t entries,
                                            const CrossingUncertainty* crossings) {
    Propagation part(crossings, entries, 0);
    const double n = static_cast<double>(intervals.values.size());
    for (const std::size_t first : intervals.firsts) {
        part.AddEntry(first, -1.0 / n);
        part.AddEntry(first + 1, 1.0 / n);
    }
    return part.StandardDeviation();
}

void GateResults(const CrossingTables& tables, const ExperimentSetup& setup,
                 const LeftOutPassages& leftOut, const CrossingUncertainty* crossings, double clock,
                 ExperimentResults& out) {
    const std::size_t entries = tables.entryTimes.size();
    const std::size_t exits = std::min(tables.exitTimes.size(), entries);
    std::vector<double> darkTimes;
    std::vector<double> speeds;
    std::vector<std::size_t> passages;
    for (std::size_t k = 0; k < exits; ++k) {
        const double dark = tables.exitTimes[k] - tables.entryTimes[k];
        if (dark > 0.0 && std::isfinite(dark) && !leftOut.Contains(static_cast<int>(k))) {
            darkTimes.push_back(dark);
            speeds.push_back(setup.flagLength.value / dark);
            passages.push_back(k);
        }
    }
    Propagation darkPart(crossings, entries, exits);
    Propagation speedPart(crossings, entries, exits);
    const double n = static_cast<double>(darkTimes.size());
    for (std::size_t i = 0; i < passages.size(); ++i) {
        darkPart.AddExit(passages[i], 1.0 / n);
        darkPart.AddEntry(passages[i], -1.0 / n);
        const double sensitivity = speeds[i] / darkTimes[i] / n;
        speedPart.AddExit(passages[i], -sensitivity);
        speedPart.AddEntry(passages[i], sensitivity);
    }
    const Intervals intervals = IntervalsOf(tables, leftOut);
    out.results.push_back(
        MeanResult("dark time", "s", darkTimes, darkPart.StandardDeviation(), 0.0, 1, clock));
    out.results.push_back(MeanResult("interval", "s", intervals.values,
                                     MeanIntervalCrossings(intervals, entries, crossings), 0.0, 1,
                                     clock));
    out.results.push_back(MeanResult("speed", "m/s", speeds, speedPart.StandardDeviation(),
                                     Relative(setup.flagLength), -1, clock));
}

// What a result needs that the experiment lacks, or empty when `given`.
std::string Needs(const char* parameter, bool given) {
    return given ? std::string() : std::string("needs ") + parameter;
}

bool Given(double parameter) {
    return std::isfinite(parameter) && parameter > 0.0;
}

// A result computed from a parameter that is not there is no result: it says what it needs.
Result Needing(Result result, const std::string& missing) {
    if (!missing.empty()) {
        result.value.reset();
        result.uncertainty.reset();
        result.missing = missing;
    }
    return result;
}

// Every second of `all` from the first, as pendulum mode keeps the passages.
template <class Cell>
std::vector<Cell> EverySecond(const std::vector<Cell>& all) {
    std::vector<Cell> kept;
    for (std::size_t k = 0; k < all.size(); k += 2) {
        kept.push_back(all[k]);
    }
    return kept;
}

void PendulumResults(const CrossingTables& recorded, const ExperimentSetup& setup,
                     const LeftOutPassages& recordedLeftOut,
                     const CrossingUncertainty* recordedCrossings, double clock,
                     ExperimentResults& out) {
    // Tables of every passage are timed as pendulum mode times the same swing: from every
    // second passage, each period whole. Twice the intervals between passages would be
    // periods only on average, scattered by a gate off the lowest point, and counted twice.
    const bool everyPassage = !recorded.pendulumMode;
    const int step = everyPassage ? 2 : 1;
    CrossingTables kept;
    LeftOutPassages keptLeftOut;
    CrossingUncertainty keptCrossings;
    if (everyPassage) {
        kept = recorded.EverySecondPassage();
        for (const int passage : recordedLeftOut.Numbers()) {
            if (passage % 2 == 0) {
                keptLeftOut.Set(passage / 2, true);
            }
        }
        if (recordedCrossings != nullptr) {
            keptCrossings.entries = EverySecond(recordedCrossings->entries);
            keptCrossings.exits = EverySecond(recordedCrossings->exits);
        }
    }
    const CrossingTables& tables = everyPassage ? kept : recorded;
    const LeftOutPassages& leftOut = everyPassage ? keptLeftOut : recordedLeftOut;
    const CrossingUncertainty* crossings =
        everyPassage && recordedCrossings != nullptr ? &keptCrossings : recordedCrossings;
    // The plot's points name the passages of the tables given, which the window shows.
    const auto point = [step](std::size_t first, double period, bool pointLeftOut) {
        return ExperimentResults::Point{static_cast<double>(first), period,
                                        static_cast<int>(first) * step, pointLeftOut};
    };
    const Intervals intervals = IntervalsOf(tables, leftOut);
    std::vector<double> periods = intervals.values;
    for (std::size_t i = 0; i < intervals.values.size(); ++i) {
        out.plot.points.push_back(point(intervals.firsts[i], periods[i], false));
    }
    // Left-out periods are drawn too, marked.
    for (std::size_t i = 0; i < tables.intervals.size() && i + 1 < tables.entryTimes.size(); ++i) {
        if (std::isfinite(tables.intervals[i]) && tables.intervals[i] > 0.0 &&
            (leftOut.Contains(static_cast<int>(i)) || leftOut.Contains(static_cast<int>(i + 1)))) {
            out.plot.points.push_back(point(i, tables.intervals[i], true));
        }
    }
    const std::optional<double> crossingPart =
        MeanIntervalCrossings(intervals, tables.entryTimes.size(), crossings);
    Result period = MeanResult("period", "s", periods, crossingPart, 0.0, 1, clock);
    out.plot.mean = period.value;
    if (period.spread) {
        out.plot.band = period.spread->standardDeviation;
    }

    // The swing's amplitude lengthens the period by F = T / T0; F's own uncertainty comes from
    // the amplitude's.
    const double amplitude = setup.amplitude ? setup.amplitude->value : 0.0;
    const double f = PendulumGravity::AmplitudeFactor(amplitude);
    double relativeF = 0.0;
    if (setup.amplitude && setup.amplitude->uncertainty > 0.0) {
        const double step = 0.01;  // degrees
        const double slope = (PendulumGravity::AmplitudeFactor(amplitude + step) -
                              PendulumGravity::AmplitudeFactor(std::max(amplitude - step, 0.0))) /
                             (amplitude + step - std::max(amplitude - step, 0.0));
        relativeF = slope * setup.amplitude->uncertainty / f;
    }

    // With an amplitude given, the period a small swing would have: what T^2 = 4 pi^2 L / g
    // holds for, so that a fit over runs of several lengths gives the g each run gives.
    std::optional<Result> smallSwing;
    if (amplitude > 0.0) {
        std::vector<double> small;
        for (const double period : periods) {
            small.push_back(period / f);
        }
        std::optional<double> smallCrossings = crossingPart;
        if (smallCrossings) {
            *smallCrossings /= f;
        }
        smallSwing = MeanResult("T0", "s", small, smallCrossings, relativeF, 1, clock);
    }

    Result g;
    g.quantity = "g";
    g.unit = "m/s^2";
    g.count = period.count;
    // g is 4 pi^2 L / T^2: without a length in range it would read 0, not a result.
    g.missing = Needs("the pendulum's length L", Given(setup.pendulumLength.value));
    if (period.value && g.missing.empty()) {
        // g = 4 pi^2 L F^2 / T^2.
        const double t = *period.value;
        const double value =
            4 * std::numbers::pi * std::numbers::pi * setup.pendulumLength.value * f * f / (t * t);
        g.budget.statistical = value * 2 * period.budget.statistical / t;
        g.budget.parameters = value * std::hypot(Relative(setup.pendulumLength), 2 * relativeF);
        g.budget.clock = value * 2 * clock;
        if (period.budget.crossings) {
            g.budget.crossings = value * 2 * *period.budget.crossings / t;
        }
        Complete(g, value);
    }
    out.results.push_back(std::move(period));
    if (smallSwing) {
        out.results.push_back(std::move(*smallSwing));
    }
    out.results.push_back(std::move(g));
}

void PicketResults(const CrossingTables& tables, const ExperimentSetup& setup,
                   const LeftOutPassages& leftOut, const CrossingUncertainty* crossings,
                   double clock, ExperimentResults& out) {
    out.plot = {"t", "s", "v", "m/s", {}, {}, {}, {}, {}};
    const RateFit fit = FitRatesOfEveryPassage(tables, setup.stripeSpacing.value, leftOut,
                                               crossings, clock, out.plot);
    const double relative = Relative(setup.stripeSpacing);
    const std::string missing = tables.pendulumMode
                                    ? std::string(NeedsEveryPassage)
                                    : Needs("the stripe spacing", Given(setup.stripeSpacing.value));
    out.results.push_back(Needing(Named(Scaled(fit.slope, 1.0, relative), "a", "m/s^2"), missing));
    out.results.push_back(
        Needing(Named(Scaled(fit.intercept, 1.0, relative), "v0", "m/s"), missing));
}

void PulleyResults(const CrossingTables& tables, const ExperimentSetup& setup,
                   const LeftOutPassages& leftOut, const CrossingUncertainty* crossings,
                   double clock, ExperimentResults& out) {
    out.plot = {"t", "s", "omega", "rad/s", {}, {}, {}, {}, {}};
    const double angle = 2 * std::numbers::pi / std::max(setup.spokes, 1);
    const RateFit fit = FitRatesOfEveryPassage(tables, angle, leftOut, crossings, clock, out.plot);
    const double radius = setup.pulleyRadius.value;
    const double relative = Relative(setup.pulleyRadius);
    const std::string noSpokes = tables.pendulumMode
                                     ? std::string(NeedsEveryPassage)
                                     : Needs("the number of spokes", setup.spokes > 0);
    const std::string noRadius = Needs("the radius r", Given(radius));
    out.results.push_back(Needing(Named(fit.slope, "alpha", "rad/s^2"), noSpokes));
    out.results.push_back(Needing(Named(Scaled(fit.slope, radius, relative), "a", "m/s^2"),
                                  noSpokes.empty() ? noRadius : noSpokes));
    out.results.push_back(Needing(Named(fit.intercept, "omega0", "rad/s"), noSpokes));
}

}  // namespace

std::string ExperimentResults::Result::WhyNoValue() const {
    return missing.empty() ? NotEnoughPassages : missing;
}

double ExperimentResults::Budget::Combined() const {
    return std::sqrt(Square(statistical) + Square(parameters) + Square(clock) +
                     Square(crossings.value_or(0.0)));
}

const ExperimentResults::Result* ExperimentResults::Find(const std::string& quantity) const {
    const auto found = std::find_if(results.begin(), results.end(), [&](const Result& result) {
        return result.quantity == quantity;
    });
    return found == results.end() ? nullptr : &*found;
}

ExperimentResults ExperimentResults::Of(const CrossingTables& tables, const ExperimentSetup& setup,
                                        const LeftOutPassages& leftOut,
                                        const CrossingUncertainty* crossings,
                                        double clockUncertainty) {
    ExperimentResults out;
    out.experiment = setup.experiment;
    if (EveryPassageLeftOut(tables.entryTimes.size(), leftOut)) {
        return out;
    }
    switch (setup.experiment) {
        case Experiment::Gate:
        case Experiment::TwoGates:  // one gate's tables: what a gate gives
            GateResults(tables, setup, leftOut, crossings, clockUncertainty, out);
            break;
        case Experiment::Pendulum:
            out.plot = {"N", "", "T", "s", {}, {}, {}, {}, {}};
            PendulumResults(tables, setup, leftOut, crossings, clockUncertainty, out);
            break;
        case Experiment::PicketFence:
            PicketResults(tables, setup, leftOut, crossings, clockUncertainty, out);
            break;
        case Experiment::Pulley:
            PulleyResults(tables, setup, leftOut, crossings, clockUncertainty, out);
            break;
    }
    return out;
}

namespace {

// The passage of `gate` whose entry is `time`, or nothing.
std::optional<std::size_t> PassageAt(const GatePairing::Gate& gate, double time) {
    const auto found = std::lower_bound(gate.entryTimes.begin(), gate.entryTimes.end(), time);
    if (found == gate.entryTimes.end() || *found != time) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - gate.entryTimes.begin());
}

// One gate's crossing uncertainties of a passage: entry and exit, NaN where unknown.
struct PassageSigmas {
    double entry = std::nan("");
    double exit = std::nan("");
    double darkTime = std::nan("");
    double dark = std::nan("");  // the passage's dark time, s
};

PassageSigmas SigmasOf(const GatePairing::Gate& gate, const CrossingUncertainty* crossings,
                       std::optional<double> time) {
    PassageSigmas sigmas;
    if (!time) {
        return sigmas;
    }
    const auto passage = PassageAt(gate, *time);
    if (!passage) {
        return sigmas;
    }
    if (*passage < gate.exitTimes.size()) {
        sigmas.dark = gate.exitTimes[*passage] - *time;
    }
    if (crossings == nullptr) {
        return sigmas;
    }
    if (*passage < crossings->entries.size()) {
        sigmas.entry = crossings->entries[*passage];
    }
    if (*passage < crossings->exits.size()) {
        sigmas.exit = crossings->exits[*passage];
    }
    sigmas.darkTime = std::hypot(sigmas.entry, sigmas.exit);
    return sigmas;
}

// Independent values' variances for a mean: the rows of two gates share no crossing.
class RowVariances {
  public:
    explicit RowVariances(bool known) : known(known) {}
    void Add(double variance) {
        ++rows;
        if (std::isfinite(variance)) {
            sum += variance;
            ++counted;
        }
    }
    // Of the mean of the rows added; rows whose variance is unknown count with the others' mean.
    std::optional<double> OfMean() const {
        if (!known || counted == 0 || rows == 0) {
            return std::nullopt;
        }
        return IfFinite(std::sqrt(sum / counted * rows) / rows);
    }

  private:
    bool known;
    double sum = 0.0;
    int counted = 0;
    int rows = 0;
};

}  // namespace

ExperimentResults ExperimentResults::OfPairs(
    const GatePairing& pairing, const GatePairing::Gate& gateA, const GatePairing::Gate& gateB,
    const LeftOutPassages& leftOut, const CrossingUncertainty* crossingsA,
    const CrossingUncertainty* crossingsB, const ExperimentSetup& setup, double clockUncertainty) {
    ExperimentResults out;
    out.experiment = Experiment::TwoGates;
    out.plot = {"tA", "s", "a", "m/s^2", {}, {}, {}, {}, {}};
    if (EveryPassageLeftOut(pairing.rows.size(), leftOut)) {
        return out;
    }
    const bool known = crossingsA != nullptr && crossingsB != nullptr;
    std::vector<double> times, speedsA, speedsB, speedsAB, accelerations;
    RowVariances timePart(known), speedAPart(known), speedBPart(known), speedABPart(known),
        accelerationPart(known);
    for (std::size_t r = 0; r < pairing.rows.size(); ++r) {
        const GatePairing::Row& row = pairing.rows[r];
        if (!row.direction) {
            continue;
        }
        const bool rowLeftOut = leftOut.Contains(static_cast<int>(r));
        if (row.acceleration && row.timeA) {
            out.plot.points.push_back(
                {*row.timeA, *row.acceleration, static_cast<int>(r), rowLeftOut});
        }
        if (rowLeftOut) {
            continue;
        }
        const PassageSigmas a = SigmasOf(gateA, crossingsA, row.timeA);
        const PassageSigmas b = SigmasOf(gateB, crossingsB, row.timeB);
        const double timeVariance = Square(a.entry) + Square(b.entry);
        if (row.timeAB) {
            times.push_back(*row.timeAB);
            timePart.Add(timeVariance);
        }
        const double varianceA =
            row.speedA ? Square(*row.speedA / a.dark) * Square(a.darkTime) : std::nan("");
        const double varianceB =
            row.speedB ? Square(*row.speedB / b.dark) * Square(b.darkTime) : std::nan("");
        if (row.speedA) {
            speedsA.push_back(*row.speedA);
            speedAPart.Add(varianceA);
        }
        if (row.speedB) {
            speedsB.push_back(*row.speedB);
            speedBPart.Add(varianceB);
        }
        if (row.speedAB && row.timeAB) {
            speedsAB.push_back(*row.speedAB);
            speedABPart.Add(Square(*row.speedAB / *row.timeAB) * timeVariance);
        }
        if (row.acceleration && row.speedA && row.speedB) {
            accelerations.push_back(*row.acceleration);
            // a = (vB - vA) / (mB - mA): the time between the middles shares the second order.
            const double between = (*row.speedB - *row.speedA) / *row.acceleration;
            accelerationPart.Add((varianceA + varianceB) / Square(between));
        }
    }
    const double flag = Relative(setup.flagLength);
    out.results.push_back(
        MeanResult("tAB", "s", times, timePart.OfMean(), 0.0, 1, clockUncertainty));
    out.results.push_back(
        MeanResult("vA", "m/s", speedsA, speedAPart.OfMean(), flag, -1, clockUncertainty));
    out.results.push_back(
        MeanResult("vB", "m/s", speedsB, speedBPart.OfMean(), flag, -1, clockUncertainty));
    out.results.push_back(MeanResult("vAB", "m/s", speedsAB, speedABPart.OfMean(),
                                     Relative(setup.gateDistance), -1, clockUncertainty));
    out.results.push_back(MeanResult("a", "m/s^2", accelerations, accelerationPart.OfMean(), flag,
                                     -2, clockUncertainty));
    if (const Result* mean = out.Find("a"); mean && mean->value) {
        out.plot.mean = mean->value;
        out.plot.band = mean->spread->standardDeviation;
    }
    return out;
}

}  // namespace sonotime
