#include "PortAudioDevice.h"

#include <dlfcn.h>
#include <portaudio.h>

#include "RealtimeScheduling.h"
#include "SoundServerSource.h"
#include "StandardErrorSilencer.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

namespace sonotime {
namespace {

// Longer than any buffer the callback is handed at once (about a quarter second at
// the high input latency), so that only a stream that has really stopped counts.
constexpr std::int64_t StalledStreamNanos = 2'000'000'000;

std::int64_t SteadyNanos() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// PortAudio's own text, with the host's where it has one (ALSA's reason for a
// device that cannot be opened, for example).
std::string DescribeError(PaError error) {
    std::string text = Pa_GetErrorText(error);
    if (error == paUnanticipatedHostError) {
        const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo();
        if (host != nullptr && host->errorText != nullptr && host->errorText[0] != '\0') {
            text += std::string(": ") + host->errorText;
        }
    }
    return text;
}

// Both streams carry 16-bit stereo frames; the high latency gives the driver room
// while the capture thread reduces a buffer.
PaStreamParameters StereoInt16Parameters(PaDeviceIndex device, PaTime latency) {
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = AudioFormat::Channels;
    parameters.sampleFormat = paInt16;
    parameters.suggestedLatency = latency;
    return parameters;
}

PaStream* Stream(void* stream) {
    return static_cast<PaStream*>(stream);
}

#if defined(__SANITIZE_ADDRESS__)
// For the leak check at exit. While PortAudio starts, ALSA loads every PCM plugin its
// configuration names (the sound server's, JACK's, ...) and unloads them again, and what the
// plugins' libraries allocated when they were loaded is then left behind: blocks whose stacks
// name no library, which no suppression can tell from a leak of ours. In sanitizer builds the
// plugins are loaded once, before ALSA asks for them, and stay loaded to the end, so that what
// they hold stays theirs and is no leak.
void KeepSoundPluginsLoaded() {
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_NOLOAD);
    using PluginPath = int (*)(char*, std::size_t, const char*);
    const auto pluginPath =
        alsa != nullptr ? reinterpret_cast<PluginPath>(dlsym(alsa, "snd_dlpath")) : nullptr;
    char path[4096];
    if (pluginPath == nullptr || pluginPath(path, sizeof path, "") != 0) {
        return;
    }
    std::error_code error;
    for (const auto& file : std::filesystem::directory_iterator(path, error)) {
        if (file.path().filename().string().starts_with("libasound_module_pcm_")) {
            dlopen(file.path().c_str(), RTLD_NOW | RTLD_NODELETE);
        }
    }
}
#endif

}  // namespace

PortAudioDevice::~PortAudioDevice() {
    StopCapture();
    CloseCapture();
    CloseCarrier();
    if (initialized && !abandonedStreamLeft) {
        Pa_Terminate();
    }
}

DeviceStatus PortAudioDevice::Initialize() {
    if (initialized) {
        return DeviceStatus::Success();
    }
    // While PortAudio starts, its host APIs probe every ALSA card and JACK server they
    // know of and print each one they do not find on the standard error stream. The
    // errors that matter come back as values, so those lines are kept out of sight.
    const StandardErrorSilencer quiet;
#if defined(__SANITIZE_ADDRESS__)
    KeepSoundPluginsLoaded();
#endif
    if (const PaError error = Pa_Initialize(); error != paNoError) {
        return DeviceStatus::Failure("cannot start the sound system: " + DescribeError(error));
    }
    initialized = true;
    return DeviceStatus::Success();
}

DeviceStatus PortAudioDevice::OpenCarrier(const AudioFormat& format,
                                          std::span<const std::int16_t> carrierFrames) {
    if (DeviceStatus status = Initialize(); !status.Ok()) {
        return status;
    }
    const PaDeviceIndex device = Pa_GetDefaultOutputDevice();
    if (device == paNoDevice) {
        return DeviceStatus::Failure("no sound output for the carrier: there is no output device");
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const PaStreamParameters parameters =
        StereoInt16Parameters(device, info->defaultHighOutputLatency);
    carrier = carrierFrames;
    carrierPosition = 0;
    carrierAbandoned = false;
    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, nullptr, &parameters, format.sampleRate,
                      paFramesPerBufferUnspecified, paClipOff, &PortAudioDevice::OnPlayback, this);
    if (error != paNoError) {
        return DeviceStatus::Failure(std::string("cannot open the sound output '") + info->name +
                                     "' for the carrier: " + DescribeError(error));
    }
    carrierStream = stream;
    return DeviceStatus::Success();
}

DeviceStatus PortAudioDevice::PlayCarrier() {
    lastCarrierCallbackNanos = SteadyNanos();
    if (const PaError error = Pa_StartStream(Stream(carrierStream)); error != paNoError) {
        return DeviceStatus::Failure("cannot play the carrier: " + DescribeError(error));
    }
    return DeviceStatus::Success();
}

void PortAudioDevice::CloseCarrier() {
    if (carrierStream == nullptr) {
        return;
    }
    if (Pa_IsStreamActive(Stream(carrierStream)) == 1 && StreamStalled(lastCarrierCallbackNanos)) {
        // The stream is left as it is, and never reads the carrier again.
        carrierAbandoned = true;
        LeaveStalledStreamRunning();
    } else {
        // Closing a running stream stops it first.
        Pa_CloseStream(Stream(carrierStream));
    }
    carrierStream = nullptr;
    carrier = {};
}

DeviceStatus PortAudioDevice::OpenCapture(const AudioFormat& format, int,
                                          CaptureSink& captureSink) {
    if (DeviceStatus status = Initialize(); !status.Ok()) {
        return status;
    }
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    if (device == paNoDevice) {
        return DeviceStatus::Failure(
            "cannot open the default sound input: there is no input device");
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    const PaStreamParameters parameters =
        StereoInt16Parameters(device, info->defaultHighInputLatency);
    sink = &captureSink;
    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, &parameters, nullptr, format.sampleRate,
                      paFramesPerBufferUnspecified, paClipOff, &PortAudioDevice::OnCapture, this);
    if (error != paNoError) {
        sink = nullptr;
        return DeviceStatus::Failure(std::string("cannot open the default sound input '") +
                                     info->name + "' for 16-bit stereo at " +
                                     std::to_string(format.sampleRate) +
                                     " Hz: " + DescribeError(error));
    }
    captureStream = stream;
    Pa_SetStreamFinishedCallback(stream, &PortAudioDevice::OnCaptureFinished);
    return DeviceStatus::Success();
}

DeviceStatus PortAudioDevice::StartCapture() {
    stoppingCapture = false;
    lastCaptureCallbackNanos = SteadyNanos();
    if (const PaError error = Pa_StartStream(Stream(captureStream)); error != paNoError) {
        return DeviceStatus::Failure("cannot start capturing from the default sound input: " +
                                     DescribeError(error));
    }
    return DeviceStatus::Success();
}

void PortAudioDevice::StopCapture() {
    if (captureStream == nullptr || captureAbandoned) {
        return;
    }
    stoppingCapture = true;
    if (Pa_IsStreamStopped(Stream(captureStream)) != 0) {
        return;
    }
    if (StreamStalled(lastCaptureCallbackNanos)) {
        // The stream is left as it is, and never touches the sink again.
        sink.store(nullptr);
        captureAbandoned = true;
        LeaveStalledStreamRunning();
        return;
    }
    // Returns once the callback has run for the last time.
    Pa_StopStream(Stream(captureStream));
}

bool PortAudioDevice::StreamStalled(const std::atomic<std::int64_t>& lastCallbackNanos) {
    if (SteadyNanos() - lastCallbackNanos.load() <= StalledStreamNanos) {
        return false;
    }
    // A stream that is merely slow shows itself within this grace.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return SteadyNanos() - lastCallbackNanos.load() > StalledStreamNanos;
}

// A stream whose device went away can leave the library's own thread spinning on
// the error without ever running the callback again; stopping, aborting or closing
// it waits for that thread forever, so such a stream is left running. The thread
// may go on printing its complaint until the program ends: standard error stays
// silenced from here on, and the program's own messages go through
// StandardErrorSilencer::Unsilenced().
void PortAudioDevice::LeaveStalledStreamRunning() {
    static const StandardErrorSilencer* const untilTheEnd = new StandardErrorSilencer;
    (void)untilTheEnd;
    abandonedStreamLeft = true;
}

void PortAudioDevice::CloseCapture() {
    if (captureStream == nullptr) {
        return;
    }
    stoppingCapture = true;
    if (!captureAbandoned) {
        Pa_CloseStream(Stream(captureStream));
    }
    captureStream = nullptr;
    captureAbandoned = false;
    sink.store(nullptr);
}

std::string PortAudioDevice::InputName() {
    if (!Initialize().Ok()) {
        return {};
    }
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    if (info == nullptr || info->name == nullptr) {
        return {};
    }
    const std::string name = info->name;
    // Every card a sound server has comes through these routes under the same name; the card
    // behind it now is the server's default source. Without a server "default" stays.
    for (const char* route : {"default", "sysdefault", "pulse", "pipewire"}) {
        if (name == route) {
            const std::string source = SoundServerDefaultSource();
            return source.empty() ? name : source;
        }
    }
    return name;
}

int PortAudioDevice::InputChannels() {
    if (!Initialize().Ok()) {
        return AudioFormat::Channels;
    }
    const PaDeviceIndex device = Pa_GetDefaultInputDevice();
    const PaDeviceInfo* info = device == paNoDevice ? nullptr : Pa_GetDeviceInfo(device);
    return info == nullptr ? AudioFormat::Channels : info->maxInputChannels;
}

void PortAudioDevice::PrepareCaptureThread() {
    RequestRealtimeScheduling(CaptureThreadPriority);
}

int PortAudioDevice::OnCapture(const void* input, void*, unsigned long frameCount,
                               const PaStreamCallbackTimeInfo*, unsigned long statusFlags,
                               void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    device->lastCaptureCallbackNanos.store(SteadyNanos(), std::memory_order_relaxed);
    CaptureSink* sink = device->sink.load(std::memory_order_acquire);
    if (sink == nullptr) {
        return paAbort;
    }
    if ((statusFlags & paInputOverflow) != 0) {
        sink->InputOverflowed();
    }
    if (input != nullptr) {
        sink->DeliverFrames(
            std::span(static_cast<const std::int16_t*>(input), frameCount * AudioFormat::Channels));
    }
    return paContinue;
}

int PortAudioDevice::OnPlayback(const void*, void* output, unsigned long frameCount,
                                const PaStreamCallbackTimeInfo*, unsigned long, void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    if (device->carrierAbandoned.load()) {
        return paAbort;
    }
    device->lastCarrierCallbackNanos.store(SteadyNanos(), std::memory_order_relaxed);
    auto* out = static_cast<std::int16_t*>(output);
    const std::size_t carrierFrames = device->carrier.size() / AudioFormat::Channels;
    for (unsigned long i = 0; i < frameCount; ++i) {
        std::memcpy(out + AudioFormat::Channels * i,
                    device->carrier.data() + AudioFormat::Channels * device->carrierPosition,
                    AudioFormat::BytesPerFrame);
        if (++device->carrierPosition == carrierFrames) {
            device->carrierPosition = 0;
        }
    }
    return paContinue;
}

void PortAudioDevice::OnCaptureFinished(void* self) {
    auto* device = static_cast<PortAudioDevice*>(self);
    // A stream that ends without being asked to has lost its device.
    CaptureSink* sink = device->sink.load();
    if (!device->stoppingCapture.load() && sink != nullptr) {
        sink->DeviceFailed("capture stopped unexpectedly (device unplugged or sound server gone)");
    }
}

}  // namespace sonotime
