/*
 * Links a finished measurement to the calculation and printing of its experiment results. The
 * sound is read a second time to find how uncertain each crossing is; if that fails, a warning is
 * printed and the results go on without that part. The uncertainties are then passed on as
 * pointers, null when there are none, together with the passages and options. One gate and two
 * gates take parallel paths that end in the same ExperimentResults, so one function prints both.
 */
#include "ExperimentOutput.h"

#include "CliUsage.h"
#include "CrossingTables.h"
#include "ExperimentResults.h"
#include "MeasurementEngine.h"
#include "MeasurementOptions.h"
#include "ResultOutput.h"
#include "ResultsText.h"
#include "RunSettings.h"
#include "SoundCrossingUncertainty.h"
#include "TwoGateMeasurement.h"

namespace sonotime {
namespace {

// The run's reduction as the capture path's settings hold it.
RunSettings ReductionOf(const AcquisitionSettings& settings) {
    RunSettings run;
    // Assigning through the base copies only the CaptureSettings part; the remaining fields of
    // `run` keep their defaults, apart from `invert` below.
    static_cast<CaptureSettings&>(run) = static_cast<const CaptureSettings&>(settings);
    // The capture path holds inversion as a sign and the run as a flag: -1.0 gives true, 1.0 gives
    // false.
    run.invert = settings.amplitudeSign.load() < 0.0;
    return run;
}

std::optional<CrossingUncertainty> Warned(std::optional<CrossingUncertainty> crossings,
                                          const std::string& path, const std::string& failure,
                                          std::FILE* err) {
    if (!crossings) {
        std::fprintf(err,
                     "%s: warning: %s: cannot read the sound again (%s): the crossing times' own "
                     "uncertainty is left out of the results\n",
                     CliName, path.c_str(), failure.c_str());
    }
    return crossings;
}

}  // namespace

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(const std::string& path,
                                                                const AcquisitionSettings& settings,
                                                                std::span<const SoundGap> gaps,
                                                                const MeasurementEngine& engine,
                                                                std::FILE* err) {
    std::string failure;
    // Warned takes `failure` by reference, so it sees the text the inner call wrote, whatever the
    // order in which the arguments are evaluated.
    return Warned(
        sonotime::CrossingUncertaintyFromSound(path, ReductionOf(settings), gaps, engine, failure),
        path, failure, err);
}

std::optional<BothGatesUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const AcquisitionSettings& settings, std::span<const SoundGap> gaps,
    const TwoGateMeasurement& gates, std::FILE* err, const std::string& scratchFolder) {
    // Each engine must be paired with its own gate's passages, because gate B may have a threshold
    // and hysteresis different from gate A's.
    const auto gate = [&gates](const MeasurementEngine& engine, GatePassages::Gate which) {
        return GateCrossings{engine.threshold, engine.hysteresis, gates.passages.Entries(which),
                             gates.passages.Exits(which)};
    };
    std::string failure;
    auto both = sonotime::CrossingUncertaintyFromSound(
        path, ReductionOf(settings), gaps, gate(gates.engineA, GatePassages::A),
        gate(gates.engineB, GatePassages::B), failure, scratchFolder);
    if (!both) {
        // Called for its warning alone; the empty result is dropped, as its type is that of a
        // single gate.
        Warned(std::nullopt, path, failure, err);
    }
    return both;
}

ExperimentResults ExperimentResultsOf(const MeasurementEngine& engine,
                                      const MeasurementOptions& options,
                                      const CrossingUncertainty* crossings) {
    // The clock's uncertainty goes from parts per million to a fraction: 20 becomes 0.00002.
    return ExperimentResults::Of(CrossingTables::ReadFrom(engine), options.Setup(), options.leftOut,
                                 crossings, options.clockPpmUncertainty / 1e6);
}

ExperimentResults TwoGateExperimentResultsOf(const TwoGateMeasurement& gates,
                                             const MeasurementOptions& options,
                                             const CrossingUncertainty* crossingsA,
                                             const CrossingUncertainty* crossingsB) {
    const GatePairing::Gate gateA{gates.passages.Entries(GatePassages::A),
                                  gates.passages.Exits(GatePassages::A)};
    const GatePairing::Gate gateB{gates.passages.Entries(GatePassages::B),
                                  gates.passages.Exits(GatePassages::B)};
    // The pairs are the rows here, so `leftOut` counts rows of the gates table instead of single
    // passages.
    return ExperimentResults::OfPairs(gates.Pairing(options), gateA, gateB, options.leftOut,
                                      crossingsA, crossingsB, options.Setup(),
                                      options.clockPpmUncertainty / 1e6);
}

int PrintExperimentResults(const ExperimentResults& results, const MeasurementOptions& options,
                           std::FILE* out, std::FILE* err) {
    // PrintTable's return value is passed on as the exit code.
    return PrintTable(BuildExperimentResultsTable(results, options.format), out, err);
}

}  // namespace sonotime
