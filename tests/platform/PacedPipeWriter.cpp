/*
 * Feeds a pipe with interleaved 16-bit stereo frames from a background thread, paced by the
 * monotonic clock. The thread wakes about once a millisecond, works out how many frames are due
 * since it began and writes the difference, so a late wake is made up by the next write. Start
 * opens the pipe before launching the thread, Stop joins the thread before closing the pipe, and
 * pauses reach it through atomics.
 */
#include "PacedPipeWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace sonotime::testing {
namespace {

std::int64_t MonotonicNanos() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

bool PacedPipeWriter::Start(const std::string& pipePath, int rate, double offsetPpm, bool pulses) {
    Stop();
    // A reader that goes away must end the writes with an error, not the test.
    signal(SIGPIPE, SIG_IGN);
    // Opening a FIFO for writing alone blocks until a reader has it open.
    fd = open(pipePath.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the pipe " + pipePath + ": " + std::strerror(errno);
        return false;
    }
    trueRate = rate * (1.0 + offsetPpm * 1e-6);
    withPulses = pulses;
    stopping = false;
    thread = std::thread([this] { Run(); });
    return true;
}

void PacedPipeWriter::Stop() {
    stopping = true;
    if (thread.joinable()) {
        thread.join();
    }
    if (fd >= 0) {
        close(fd);
        fd = -1;
    }
}

void PacedPipeWriter::Pause(double seconds, bool lose) {
    // The mode is stored before the duration because Run takes the duration first: once it sees a
    // pause, the mode is already in place.
    pauseLoses = lose;
    pauseNanos = static_cast<std::int64_t>(seconds * 1e9);
}

void PacedPipeWriter::Run() {
    const std::int64_t start = MonotonicNanos();
    std::int64_t written = 0;  // frames of the true timeline handled (written or lost)
    std::vector<std::int16_t> frames;
    std::uint32_t noise = 12345;
    timespec wake{};
    clock_gettime(CLOCK_MONOTONIC, &wake);
    while (!stopping.load()) {
        wake.tv_nsec += 1'000'000;
        if (wake.tv_nsec >= 1'000'000'000) {
            wake.tv_nsec -= 1'000'000'000;
            ++wake.tv_sec;
        }
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
        if (const std::int64_t pause = pauseNanos.exchange(0); pause > 0) {
            if (pauseLoses.load()) {
                // Counting frames as handled without writing them puts written ahead of due, so
                // nothing goes out until the clock catches up.
                written += static_cast<std::int64_t>(pause * 1e-9 * trueRate);
            } else {
                timespec rest{static_cast<time_t>(pause / 1'000'000'000),
                              static_cast<long>(pause % 1'000'000'000)};
                nanosleep(&rest, nullptr);
                // The start time is not moved, so the frames of the rest fall due at once. The
                // wake time is, or the loop would run through the missed milliseconds without
                // sleeping.
                clock_gettime(CLOCK_MONOTONIC, &wake);
            }
        }
        const auto due = static_cast<std::int64_t>(
            std::floor(static_cast<double>(MonotonicNanos() - start) * 1e-9 * trueRate));
        if (due <= written) {
            continue;
        }
        frames.resize(static_cast<std::size_t>(due - written) * 2);
        for (std::int64_t i = written; i < due; ++i) {
            noise = noise * 1664525u + 1013904223u;
            const std::size_t at = static_cast<std::size_t>(i - written) * 2;
            frames[at] = static_cast<std::int16_t>((noise >> 24) & 0x3f);
            std::int16_t right = 0;
            if (withPulses) {
                // The pulse of second k rises at frame round(k x true rate).
                const double k = std::ceil((static_cast<double>(i) + 0.5) / trueRate) - 1.0;
                // The half frame above makes the rounded rise frame count to its own second: at
                // 48000.4 frames per second, frame 48000 gives k = 1 and sinceRise 0, while frame
                // 47999 still gives k = 0.
                const std::int64_t sinceRise = i - std::llround(k * trueRate);
                right = sinceRise < static_cast<std::int64_t>(trueRate / 10) ? 16384 : 0;
            }
            frames[at + 1] = right;
        }
        const auto* bytes = reinterpret_cast<const char*>(frames.data());
        std::size_t left = frames.size() * sizeof(std::int16_t);
        // A pipe may take part of the buffer, so the rest is written in further turns.
        while (left > 0) {
            const ssize_t done = write(fd, bytes, left);
            if (done < 0) {
                if (errno == EINTR) {
                    continue;
                }
                return;  // the server went away
            }
            bytes += done;
            left -= static_cast<std::size_t>(done);
        }
        written = due;
    }
}

}  // namespace sonotime::testing
