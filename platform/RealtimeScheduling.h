#pragma once

namespace sonotime {

// Asks the system to run the calling thread before ordinary programs
// (first-in-first-out real-time scheduling at `priority`, lowered to what the
// RLIMIT_RTPRIO limit allows). Where the system does not grant it the thread
// simply keeps its ordinary scheduling: returns whether it was granted.
bool RequestRealtimeScheduling(int priority);

// Priorities of the capture path: the device's thread, which hands over what the
// sound card recorded, above the capture thread that reduces it. Both stay low
// among real-time threads, below the sound server's own.
inline constexpr int DeviceThreadPriority = 4;
inline constexpr int CaptureThreadPriority = 3;

}  // namespace sonotime
