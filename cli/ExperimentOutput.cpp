#include "ExperimentOutput.h"

#include "CliUsage.h"
#include "CrossingTables.h"
#include "ExperimentResults.h"
#include "MeasurementEngine.h"
#include "MeasurementOptions.h"
#include "ResultsText.h"
#include "RunReanalysis.h"
#include "RunSettings.h"
#include "SoundFileReader.h"
#include "TwoGateMeasurement.h"

namespace sonotime {
namespace {

int Print(const std::string& text, std::FILE* out, std::FILE* err) {
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fflush(out) != 0) {
        return ReportFailure(err, "cannot write the table to standard output");
    }
    return 0;
}

}  // namespace

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const AcquisitionSettings& settings, InputChannel channel,
    std::span<const SoundGap> gaps, double threshold, double hysteresis,
    std::span<const double> entryTimes, std::span<const double> exitTimes, std::FILE* err) {
    // One gate's reduction: the run's, on the gate's channel.
    RunSettings gate;
    static_cast<CaptureSettings&>(gate) = settings;
    gate.channel = channel;
    gate.invert = settings.amplitudeSign.load() < 0.0;
    SoundFileReader reader;
    RunReanalysis reanalysis;
    const bool reduced = reader.Open(path) &&
                         reanalysis.Reduce(gate, RunReanalysis::FramesOf(reader), {},
                                           reader.Frames(), gaps) == RunReanalysis::Outcome::Done;
    if (!reduced) {
        std::fprintf(err,
                     "%s: warning: %s: cannot read the sound again (%s): the crossing times' own "
                     "uncertainty is left out of the results\n",
                     CliName, path.c_str(), reader.Error().c_str());
        return std::nullopt;
    }
    reanalysis.Values().SetRawSign(settings.amplitudeSign.load());
    return CrossingUncertainty::Of(reanalysis.Values(), threshold, hysteresis, entryTimes,
                                   exitTimes);
}

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(const std::string& path,
                                                                const AcquisitionSettings& settings,
                                                                std::span<const SoundGap> gaps,
                                                                const MeasurementEngine& engine,
                                                                std::FILE* err) {
    const CrossingTables tables = CrossingTables::ReadFrom(engine);
    double threshold = 0.0;
    double hysteresis = 0.0;
    {
        const auto lock = engine.Lock();
        threshold = engine.threshold;
        hysteresis = engine.hysteresis;
    }
    return CrossingUncertaintyFromSound(path, settings, settings.channel, gaps, threshold,
                                        hysteresis, tables.entryTimes, tables.exitTimes, err);
}

ExperimentResults ExperimentResultsOf(const MeasurementEngine& engine,
                                      const MeasurementOptions& options,
                                      const CrossingUncertainty* crossings) {
    return ExperimentResults::Of(CrossingTables::ReadFrom(engine), options.Setup(), options.leftOut,
                                 crossings);
}

ExperimentResults TwoGateExperimentResultsOf(const TwoGateMeasurement& gates,
                                             const MeasurementOptions& options,
                                             const CrossingUncertainty* crossingsA,
                                             const CrossingUncertainty* crossingsB) {
    const GatePairing::Gate gateA{gates.passages.Entries(GatePassages::A),
                                  gates.passages.Exits(GatePassages::A)};
    const GatePairing::Gate gateB{gates.passages.Entries(GatePassages::B),
                                  gates.passages.Exits(GatePassages::B)};
    return ExperimentResults::OfPairs(gates.Pairing(options), gateA, gateB, options.leftOut,
                                      crossingsA, crossingsB, options.Setup());
}

int PrintExperimentResults(const ExperimentResults& results, const MeasurementOptions& options,
                           std::FILE* out, std::FILE* err) {
    return Print(BuildExperimentResultsTable(results, options.format), out, err);
}

}  // namespace sonotime
