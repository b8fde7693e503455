#pragma once

#include <cstdint>
#include <string>

namespace sonotime {

// What a run lost of the sound on its way in.
struct CaptureLoss {
    // Times our own capture path had no buffer free (the machine was too busy to
    // take the sound in time), and the frames dropped then. Times after such a gap
    // stay true; crossings inside it are not recorded.
    std::int64_t gaps = 0;
    std::int64_t lostFrames = 0;
    // Times the sound card reported input lost before it reached us. How much it
    // does not say, so times after it may be early.
    std::int64_t deviceOverflows = 0;
    // Frames a second at the card's true rate.
    double trueRate = 0.0;

    bool Any() const { return gaps > 0 || lostFrames > 0 || deviceOverflows > 0; }
    double LostSeconds() const {
        return trueRate > 0.0 ? static_cast<double>(lostFrames) / trueRate : 0.0;
    }
};

// A duration for people: "0.4 ms", "38 ms", "1.52 s".
std::string FormatLostDuration(double seconds);

// The status bar's line for a run's loss, e.g. "Sound lost 2 times in this run
// (38 ms in all); later times stay true", and for a sound card that lost input "The sound
// card lost input 3 times: times after it may be early". Empty when nothing was
// lost.
std::string CaptureLossText(const CaptureLoss& loss);

}  // namespace sonotime
