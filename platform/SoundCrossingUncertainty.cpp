/*
 * Judges how sure crossing times are by putting the detector's band and those times, together with
 * a run's reduced values, through CrossingUncertainty::Of. The overload that takes an engine
 * copies band and times out of it and passes them on to the first overload, which reduces the
 * sound again unless the values are already at hand. The overload for two gates fills two
 * reductions from a single pass through the file. When opening or reducing fails, the result is
 * empty and `failure` says why; on success `failure` is left as it was.
 */
#include "SoundCrossingUncertainty.h"

#include "CrossingTables.h"
#include "MeasurementEngine.h"
#include "ReducedSound.h"
#include "RunSettings.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// A reduction can end without Done while the reader has no error of its own, so a general reason
// stands in and `failure` is never empty.
std::string ReadFailure(const SoundFileReader& reader) {
    return reader.Error().empty() ? std::string("it cannot be read") : reader.Error();
}

}  // namespace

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
    SoundFileReader reader;
    ReducedSound reanalysis;
    // The order matters: the reader's frames and their count are asked for only once Open has
    // succeeded, and a failed Open skips the reduction.
    const bool reduced =
        reader.Open(path) &&
        reanalysis.Reduce(settings.OneGate(channel), ReducedSound::FramesOf(reader), {},
                          reader.Frames(), gaps) == ReducedSound::Outcome::Done;
    if (!reduced) {
        failure = ReadFailure(reader);
        return std::nullopt;
    }
    reanalysis.Values().SetRawSign(settings.AmplitudeSign());
    return CrossingUncertainty::Of(reanalysis.Values(), threshold, hysteresis, entryTimes,
                                   exitTimes);
}

std::optional<BothGatesUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, std::span<const SoundGap> gaps,
    const GateCrossings& gateA, const GateCrossings& gateB, std::string& failure,
    const std::string& scratchFolder) {
    SoundFileReader reader;
    ReducedSound a;
    ReducedSound b;
    // Both folders are set before Reduce, which produces the values that are to go there.
    a.KeepValuesIn(scratchFolder);
    b.KeepValuesIn(scratchFolder);
    const bool reduced =
        reader.Open(path) &&
        a.Reduce(settings.OneGate(InputChannel::Left), b, settings.OneGate(InputChannel::Right),
                 ReducedSound::FramesOf(reader), {}, reader.Frames(),
                 gaps) == ReducedSound::Outcome::Done;
    if (!reduced) {
        failure = ReadFailure(reader);
        return std::nullopt;
    }
    const auto of = [&settings](ReducedSound& gate, const GateCrossings& crossings) {
        gate.Values().SetRawSign(settings.AmplitudeSign());
        return CrossingUncertainty::Of(gate.Values(), crossings.threshold, crossings.hysteresis,
                                       crossings.entryTimes, crossings.exitTimes);
    };
    return BothGatesUncertainty{of(a, gateA), of(b, gateB)};
}

std::optional<CrossingUncertainty> CrossingUncertaintyFromSound(
    const std::string& path, const RunSettings& settings, std::span<const SoundGap> gaps,
    const MeasurementEngine& engine, std::string& failure, const ReducedValues* kept) {
    const CrossingTables tables = CrossingTables::ReadFrom(engine);
    double threshold = 0.0;
    double hysteresis = 0.0;
    {
        // Held only while the two numbers are copied, so the engine is not locked during the
        // reading and reducing below.
        const auto lock = engine.Lock();
        threshold = engine.threshold;
        hysteresis = engine.hysteresis;
    }
    return CrossingUncertaintyFromSound(path, settings, settings.channel, gaps, threshold,
                                        hysteresis, tables.entryTimes, tables.exitTimes, failure,
                                        kept);
}

}  // namespace sonotime
