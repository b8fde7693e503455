#include "RunSettings.h"

#include <array>
#include <utility>

#include "MeasurementEngine.h"

namespace sonotime {

namespace {

constexpr std::array<std::pair<ProcessingMode, std::string_view>, 4> modeNames{{
    {ProcessingMode::Raw, "raw"},
    {ProcessingMode::Average, "average"},
    {ProcessingMode::FourierAmplitude, "fourier"},
    {ProcessingMode::FmDemodulation, "fm"},
}};

}  // namespace

RunSettings RunSettings::From(const AcquisitionSettings& settings,
                              const MeasurementEngine& engine) {
    RunSettings run;
    run.sampleRate = settings.sampleRate;
    run.decimation = settings.decimation;
    run.averages = settings.averages;
    run.processingMode = settings.processingMode;
    run.channel = settings.channel;
    run.invert = settings.amplitudeSign.load() < 0.0;
    const auto lock = engine.Lock();
    run.threshold = engine.threshold;
    run.hysteresis = engine.hysteresis;
    run.flagLength = engine.distance;
    run.pendulum = engine.PendulumMode();
    run.triggered = engine.triggeredMode;
    return run;
}

void RunSettings::ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const {
    settings.sampleRate = sampleRate;
    settings.decimation = decimation;
    settings.averages = averages;
    settings.processingMode = processingMode;
    settings.channel = channel;
    settings.amplitudeSign = invert ? -1.0 : 1.0;
    const auto lock = engine.Lock();
    engine.threshold = threshold;
    engine.hysteresis = hysteresis;
    engine.distance = flagLength;
    engine.SetPendulumMode(pendulum);
    engine.triggeredMode = triggered;
}

std::string_view ProcessingModeName(ProcessingMode mode) {
    for (const auto& [each, name] : modeNames) {
        if (each == mode) {
            return name;
        }
    }
    return "raw";
}

std::optional<ProcessingMode> ProcessingModeNamed(std::string_view name) {
    for (const auto& [mode, each] : modeNames) {
        if (each == name) {
            return mode;
        }
    }
    return std::nullopt;
}

std::string_view InputChannelName(InputChannel channel) {
    return channel == InputChannel::Right ? "right" : "left";
}

std::optional<InputChannel> InputChannelNamed(std::string_view name) {
    if (name == "left") {
        return InputChannel::Left;
    }
    if (name == "right") {
        return InputChannel::Right;
    }
    return std::nullopt;
}

}  // namespace sonotime
