#include "SoundCrossingUncertainty.h"

#include "CrossingTables.h"
#include "MeasurementEngine.h"
#include "ReducedSound.h"
#include "RunSettings.h"
#include "SoundFileReader.h"

namespace sonotime {

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, InputChannel channel,
    std::span<const SoundGap> gaps, double threshold, double hysteresis,
    std::span<const double> entryTimes, std::span<const double> exitTimes, std::string& failure,
    const ReducedValues* kept) {
    if (kept != nullptr) {
        CrossingUncertainty uncertainty =
            CrossingUncertainty::Of(*kept, threshold, hysteresis, entryTimes, exitTimes);
        kept->ReleasePages();  // read around each crossing, not needed again soon
        return uncertainty;
    }
    // One gate's reduction: the run's, on the gate's channel.
    RunSettings gate;
    static_cast<CaptureSettings&>(gate) = static_cast<const CaptureSettings&>(settings);
    gate.twoGates = false;
    gate.channel = channel;
    gate.invert = settings.invert;
    SoundFileReader reader;
    ReducedSound reanalysis;
    const bool reduced = reader.Open(path) &&
                         reanalysis.Reduce(gate, ReducedSound::FramesOf(reader), {},
                                           reader.Frames(), gaps) == ReducedSound::Outcome::Done;
    if (!reduced) {
        failure = reader.Error().empty() ? std::string("it cannot be read") : reader.Error();
        return std::nullopt;
    }
    reanalysis.Values().SetRawSign(settings.AmplitudeSign());
    return CrossingUncertainty::Of(reanalysis.Values(), threshold, hysteresis, entryTimes,
                                   exitTimes);
}

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, std::span<const SoundGap> gaps,
    const MeasurementEngine& engine, std::string& failure, const ReducedValues* kept) {
    const CrossingTables tables = CrossingTables::ReadFrom(engine);
    double threshold = 0.0;
    double hysteresis = 0.0;
    {
        const auto lock = engine.Lock();
        threshold = engine.threshold;
        hysteresis = engine.hysteresis;
    }
    return CrossingUncertaintyFromSound(path, settings, settings.channel, gaps, threshold,
                                        hysteresis, tables.entryTimes, tables.exitTimes, failure,
                                        kept);
}

}  // namespace sonotime
