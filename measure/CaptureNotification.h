#pragma once

#include <cstdint>

namespace sonotime {

// What the capture side tells the capture thread, in the order it happened.
enum class CaptureMessage : std::int32_t {
    Open,    // the capture device was opened
    Data,    // a capture buffer comes back, full or (at stop) partly filled
    Close,   // the capture device was closed
    Ended,   // the source has nothing more to give
    Failed,  // the device stopped in the middle of a run
};

struct CaptureNotification {
    CaptureMessage message = CaptureMessage::Open;
    int buffer = 0;  // index in the rotation, 0 for captureBufferA
    std::int32_t bytesRecorded = 0;
    // Frames the device recorded between the previous full buffer and this one's
    // first frame that found no buffer and were dropped: a whole number of values.
    std::int64_t framesLostBefore = 0;
};

}  // namespace sonotime
