#pragma once

#include <memory>
#include <string>

#include "AcquisitionSettings.h"
#include "AudioDevice.h"

namespace sonotime {

// Where a measurement's sound comes from, as named on a command line: "default"
// (the sound card), "demo" (the simulated gate) or the path of a recording.
struct AudioSource {
    static constexpr const char* SoundCard = "default";
    static constexpr const char* Demo = "demo";

    // The device for `source`. `settings` must outlive it (the simulated gate reads
    // the processing mode at each start, and with `twoGates` simulates a cart on a
    // ramp through two gates, one on each channel). A `speed` above 1 replays
    // recordings and the simulated gate faster than real time.
    static std::unique_ptr<AudioDevice> Open(const std::string& source,
                                             const AcquisitionSettings& settings,
                                             double speed = 1.0);

    static bool IsRecording(const std::string& source) {
        return source != SoundCard && source != Demo;
    }
};

}  // namespace sonotime
