#include "KeptRecording.h"

#include <sndfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "AudioDevice.h"

namespace sonotime {
namespace {

constexpr int ChunkFrames = 8192;
// The writer looks for new frames this often, and at once when it is asked to finish. The
// ring holds seconds of sound, so the writer keeps up with room to spare while waking a fifth
// as often as the capture delivers buffers (each wake costs the machine, and each write brings
// the file's header up to date).
constexpr std::chrono::milliseconds WriterPoll{500};

}  // namespace

std::optional<int> KeptRecording::FileFormatFor(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".wav") {
        return SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    }
    if (extension == ".flac") {
        return SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    }
    return std::nullopt;
}

KeptRecording::~KeptRecording() {
    Finish();
}

bool KeptRecording::Create(const std::string& newPath, int newSampleRate, double ringSeconds,
                           Gaps gaps) {
    Finish();
    gapHandling = gaps;
    framesKept = 0;
    gapCount = 0;
    gapRoom.assign(gaps == Gaps::Noted ? MaxGaps : 0, SoundGap{});
    path = newPath;
    sampleRate = newSampleRate;
    error.clear();
    writeFailure.clear();
    ending = Ending::None;
    framesWritten = 0;
    stopRequested = false;

    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        error = "is a directory";
        return false;
    }
    const std::optional<int> format = FileFormatFor(path);
    if (!format) {
        error = "its name ends in neither .wav nor .flac";
        return false;
    }
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = AudioFormat::Channels;
    info.format = *format;
    errno = 0;
    file = sf_open(path.c_str(), SFM_WRITE, &info);
    if (file == nullptr) {
        // The system's reason is clearer than libsndfile's "System error" around it.
        const int systemError = errno;
        error = systemError != 0 ? std::strerror(systemError) : sf_strerror(nullptr);
        return false;
    }
    // The header follows every write, so whatever ends the program, a WAV file
    // reads as the frames written so far (FLAC has no such header and refuses it).
    sf_command(file, SFC_SET_UPDATE_HEADER_AUTO, nullptr, SF_TRUE);

    const auto ringFrames = static_cast<std::size_t>(std::ceil(ringSeconds * sampleRate));
    ring.Allocate(ringFrames * AudioFormat::Channels);
    chunk.assign(static_cast<std::size_t>(ChunkFrames) * AudioFormat::Channels, 0);
    writer = std::thread([this] { WriterMain(); });
    return true;
}

void KeptRecording::KeepFrames(std::span<const std::int16_t> interleavedFrames) {
    if (ending.load(std::memory_order_relaxed) != Ending::None || file == nullptr) {
        return;
    }
    // Frames that do not fit are not skipped: a file with a gap would give wrong
    // times when it is analysed, so the keeping ends here instead.
    if (!ring.Push(interleavedFrames)) {
        Ending none = Ending::None;
        ending.compare_exchange_strong(none, Ending::WriterBehind);
        return;
    }
    framesKept += static_cast<std::int64_t>(interleavedFrames.size() / AudioFormat::Channels);
}

void KeptRecording::LoseFrames(std::int64_t frameCount) {
    if (frameCount <= 0 || file == nullptr ||
        ending.load(std::memory_order_relaxed) != Ending::None) {
        return;
    }
    const std::size_t noted = gapCount.load(std::memory_order_relaxed);
    if (gapHandling == Gaps::Noted && noted < gapRoom.size()) {
        gapRoom[noted] = SoundGap{framesKept, frameCount};
        gapCount.store(noted + 1, std::memory_order_release);
        return;
    }
    Ending none = Ending::None;
    ending.compare_exchange_strong(
        none, gapHandling == Gaps::Noted ? Ending::TooManyGaps : Ending::SoundLost);
}

std::vector<SoundGap> KeptRecording::NotedGaps() const {
    const std::size_t noted = std::min(gapCount.load(std::memory_order_acquire), gapRoom.size());
    std::vector<SoundGap> gaps;
    for (std::size_t i = 0; i < noted; ++i) {
        if (!gaps.empty() && gaps.back().frame == gapRoom[i].frame) {
            gaps.back().lostFrames += gapRoom[i].lostFrames;
        } else {
            gaps.push_back(gapRoom[i]);
        }
    }
    return gaps;
}

void KeptRecording::WriterMain() {
    for (;;) {
        const bool stopping = stopRequested.load(std::memory_order_acquire);
        const std::size_t samples = ring.Pop(chunk);
        if (samples == 0) {
            if (stopping) {
                return;
            }
            std::unique_lock lock(wakeMutex);
            wake.wait_for(lock, WriterPoll, [this] { return stopRequested.load(); });
            continue;
        }
        const auto frames = static_cast<sf_count_t>(samples / AudioFormat::Channels);
        errno = 0;
        const sf_count_t written = sf_writef_short(file, chunk.data(), frames);
        if (written > 0) {
            framesWritten.fetch_add(written);
        }
        if (written != frames) {
            const int systemError = errno;
            writeFailure = systemError != 0 ? std::strerror(systemError) : sf_strerror(file);
            ending = Ending::WriteFailed;
            return;
        }
    }
}

void KeptRecording::Finish() {
    if (writer.joinable()) {
        {
            const std::lock_guard lock(wakeMutex);
            stopRequested = true;
        }
        wake.notify_one();
        writer.join();
    }
    if (file != nullptr) {
        sf_close(file);
        file = nullptr;
    }
}

std::string KeptRecording::Warning() const {
    const Ending why = ending.load();
    if (why == Ending::None) {
        return {};
    }
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%.1f",
                  sampleRate > 0 ? static_cast<double>(framesWritten.load()) / sampleRate : 0.0);
    std::string cause;
    switch (why) {
        case Ending::WriteFailed:
            cause = "writing it failed (" + writeFailure + ")";
            break;
        case Ending::WriterBehind:
            cause = "writing it fell behind the capture";
            break;
        case Ending::TooManyGaps:
            cause = "sound was lost there more than " + std::to_string(MaxGaps) + " times";
            break;
        default:
            cause = "sound was lost there, and a file without the gap would give later times early";
            break;
    }
    return "the kept recording " + path + " holds only the first " + seconds +
           " s of the run: " + cause;
}

}  // namespace sonotime
