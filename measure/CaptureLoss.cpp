/*
 * Turns a run's loss counters into the line people read. CaptureLossText builds up to two
 * sentences, one for gaps and one for device overflows, and takes the length of the gaps from
 * FormatLostDuration.
 */
#include "CaptureLoss.h"

#include <cstdio>

namespace sonotime {

std::string FormatLostDuration(double seconds) {
    char text[32];
    // The unit is chosen before rounding: 0.0004 gives "0.4 ms", 0.038 gives "38 ms" and 1.52
    // gives "1.52 s".
    if (seconds < 0.01) {
        std::snprintf(text, sizeof text, "%.1f ms", seconds * 1000);
    } else if (seconds < 1.0) {
        std::snprintf(text, sizeof text, "%.0f ms", seconds * 1000);
    } else {
        std::snprintf(text, sizeof text, "%.2f s", seconds);
    }
    return text;
}

std::string CaptureLossText(const CaptureLoss& loss) {
    std::string text;
    if (loss.gaps > 0) {
        // A gap is one stretch of sound that found no free buffer; it may span many buffers.
        text = "Sound lost " +
               (loss.gaps == 1 ? std::string("once") : std::to_string(loss.gaps) + " times") +
               " in this run (" + FormatLostDuration(loss.LostSeconds()) +
               " in all); later times stay true";
    }
    if (loss.deviceOverflows > 0) {
        // The separator is needed only when the gap sentence came first.
        if (!text.empty()) {
            text += ". ";
        }
        text += "The sound card lost input " +
                (loss.deviceOverflows == 1 ? std::string("once")
                                           : std::to_string(loss.deviceOverflows) + " times") +
                ": times after it may be early";
    }
    return text;
}

}  // namespace sonotime
