/*
 * Encodes a copy of one run's sound on a worker thread, which first waits for a turn shared with
 * other encodings. The worker keeps its outcome in locals and publishes it once under the mutex,
 * waking the waiters. The atomic-style control carries the stop request in and the progress out.
 * Destruction stops and joins the worker before removing the file.
 */
#include "BackgroundEncoding.h"

#include <unistd.h>

#include "DocumentFailure.h"
#include "SideFile.h"

namespace sonotime {

BackgroundEncoding::BackgroundEncoding(const Run& run, const std::filesystem::path& folder,
                                       std::counting_semaphore<>& turns)
    : run(run), folder(folder) {
    // Only the sound and the settings that shape it are the encoding's.
    this->run.tables = {};
    this->run.tablesB = {};
    // Started only after the copy is trimmed, since the worker reads it without a lock. The
    // semaphore is held by reference and must outlive this object.
    worker = std::thread([this, &turns] { Encode(turns); });
}

BackgroundEncoding::~BackgroundEncoding() {
    control.stop = true;
    worker.join();
    // After the join nothing else writes the result; its file is named only when the encoding is
    // Done.
    if (!result.file.empty()) {
        ::unlink(result.file.c_str());
    }
}

void BackgroundEncoding::Encode(std::counting_semaphore<>& turns) {
    // Waits for a turn, looking up now and then whether it is still wanted.
    while (!turns.try_acquire_for(std::chrono::milliseconds(50))) {
        // No turn is held here, so none is given back.
        if (control.stop) {
            std::lock_guard lock(mutex);
            state = State::Failed;
            error = EncodingStopped;
            ended.notify_all();
            return;
        }
    }
    EncodedSound encoded = run.EncodingWanted();
    std::string failure;
    try {
        SideFile flac(folder, run.sound.file.filename().string() + ".document-", ".flac", 0600);
        failure = EncodeFlacSound(run.sound, run.settings.channel, run.settings.sampleRate,
                                  flac.Fd(), encoded.frames, run.settings.twoGates, &control);
        flac.CloseFd();
        if (failure.empty() && encoded.frames > 0) {
            // A save trusts the file as it is: it decodes here once, not at every save.
            if (auto problem = CheckFlacFile(flac.Path(), run.settings.sampleRate, encoded.frames,
                                             run.settings.twoGates ? 2 : 1);
                !problem.empty()) {
                failure = "encoding failed: " + problem;
            }
        }
        if (failure.empty()) {
            encoded.file = flac.Path();
            std::error_code unknown;
            // If the size cannot be read this becomes -1, not an exception.
            encoded.bytes =
                static_cast<std::int64_t>(std::filesystem::file_size(encoded.file, unknown));
            flac.Keep();
        }
    } catch (const DocumentFailure& cannotMake) {
        failure = cannotMake.reason;
    }
    // Given back after the decoding check, so that check counts against the limit too.
    turns.release();
    std::lock_guard lock(mutex);
    if (failure.empty()) {
        state = State::Done;
        result = encoded;
    } else {
        state = State::Failed;
        error = failure;
    }
    ended.notify_all();
}

BackgroundEncoding::State BackgroundEncoding::Now() const {
    std::lock_guard lock(mutex);
    return state;
}

double BackgroundEncoding::Fraction() const {
    if (Now() != State::Encoding) {
        return 1.0;
    }
    // At least 1, so a run without frames does not divide by zero; 24000 of 48000 frames read
    // gives 0.5.
    const std::int64_t total = std::max<std::int64_t>(run.sound.frames, 1);
    return std::min(1.0, static_cast<double>(control.framesRead.load()) / total);
}

EncodedSound BackgroundEncoding::Result() const {
    std::lock_guard lock(mutex);
    return result;
}

std::string BackgroundEncoding::Error() const {
    std::lock_guard lock(mutex);
    return error;
}

bool BackgroundEncoding::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex);
    return ended.wait_for(lock, timeout, [this] { return state != State::Encoding; });
}

}  // namespace sonotime
