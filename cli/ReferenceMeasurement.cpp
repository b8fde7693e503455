/*
 * Works out a sound card's real sampling rate by timing a reference signal on one channel. The
 * channel is replayed from its first sample up to three times: for its range, for a histogram that
 * gives its two levels, and for the edges midway between them. The samples themselves are not kept
 * between passes, only what the level finder and the edge finder gather. A failure at any step
 * comes back as a ClockCalibration with its problem text filled in.
 */
#include "ReferenceMeasurement.h"

#include <cmath>
#include <vector>

#include "ReferenceEdges.h"
#include "ReferenceRate.h"
#include "SignalLevelFinder.h"
#include "SoundFileReader.h"

namespace sonotime {
namespace {

// A tenth of the distance between the levels keeps noise from making edges of its own.
constexpr double DeadBandShare = 0.1;

ClockCalibration Refused(std::int32_t nominalRate, std::string problem) {
    ClockCalibration result;
    result.nominalRate = nominalRate;
    result.problem = std::move(problem);
    return result;
}

}  // namespace

ClockCalibration MeasureAgainstReference(const ReferenceChannelPass& pass, std::int32_t nominalRate,
                                         const ClockReferenceChoice& reference) {
    SignalLevelFinder levels;
    std::string problem = pass([&](std::span<const double> samples) {
        for (const double sample : samples) {
            levels.AddToRange(sample);
        }
    });
    // The histogram pass has to follow a complete range pass, and it is skipped after a failure so
    // that the first reason is the one reported.
    if (problem.empty()) {
        problem = pass([&](std::span<const double> samples) {
            for (const double sample : samples) {
                levels.AddToHistogram(sample);
            }
        });
    }
    if (!problem.empty()) {
        return Refused(nominalRate, problem);
    }
    const std::optional<SignalLevels> found = levels.Levels();
    const bool pulses = reference.kind == ClockReferenceChoice::Kind::Pulses;
    // Levels closer than a thousandth of full scale, about 33 steps of a 16-bit sample, count as
    // silence, as there would be no sound midpoint to cross.
    if (!found || found->high - found->low < 1e-3) {
        return Refused(nominalRate, std::string("no ") + (pulses ? "1 PPS pulses" : "tone") +
                                        " on the right channel: it carries no signal");
    }
    // A pulse rises from the level the channel keeps most of the time (or falls from it).
    const bool rising = !pulses || found->lowCount >= found->highCount;
    // Levels of 0.0 and 0.5 give a threshold of 0.25 and a dead band of 0.05. For pulses, equal
    // counts at both levels are taken as rising.
    ReferenceEdges edges((found->low + found->high) / 2.0,
                         DeadBandShare * (found->high - found->low), rising);
    problem = pass([&](std::span<const double> samples) { edges.Take(samples); });
    if (!problem.empty()) {
        return Refused(nominalRate, problem);
    }
    return pulses ? ReferenceRate::FromPulses(edges.Edges(), nominalRate)
                  : ReferenceRate::FromTone(edges.Edges(), nominalRate, reference.toneHertz);
}

ClockCalibration MeasureRecordingAgainstReference(const std::string& path,
                                                  const ClockReferenceChoice& reference) {
    SoundFileReader probe;
    if (!probe.Open(path)) {
        return Refused(0, "cannot open the recording " + path + ": " + probe.Error());
    }
    if (probe.Channels() < 2) {
        return Refused(probe.SampleRate(), "the recording " + path +
                                               " has one channel: the reference must be on the "
                                               "right channel of a stereo recording");
    }
    const std::int32_t rate = probe.SampleRate();
    // Each call opens the file anew, because every pass must start at the first sample. Capturing
    // the path by reference is enough, as the pass is used only before this function returns.
    const ReferenceChannelPass pass =
        [&path](const std::function<void(std::span<const double>)>& visit) -> std::string {
        SoundFileReader reader;
        if (!reader.Open(path)) {
            return "cannot open the recording " + path + ": " + reader.Error();
        }
        std::vector<std::int16_t> frames(2 * 4096);
        std::vector<double> right(4096);
        while (const int got = reader.ReadFrames(frames)) {
            for (int i = 0; i < got; ++i) {
                // Frames hold left and right in turn, so frame i has its right sample at 2i + 1.
                // Dividing by 32768 maps -32768 to -1.0 and keeps 32767 just below 1.0.
                right[i] = frames[2 * i + 1] / 32768.0;
            }
            // A block may be shorter than the buffer, whose tail then still holds samples of the
            // block before, so only the part just filled is handed on.
            visit(std::span(right).first(static_cast<std::size_t>(got)));
        }
        // A count of zero ends the loop whatever the cause, so the reader's error text is what
        // tells a failed read from the end of the recording.
        if (!reader.Error().empty()) {
            return "cannot read the recording " + path + ": " + reader.Error();
        }
        return {};
    };
    return MeasureAgainstReference(pass, rate, reference);
}

}  // namespace sonotime
