#pragma once

#include <optional>
#include <string>

#include "InputChannel.h"
#include "SignalLevelFinder.h"

namespace sonotime {

struct AcquisitionSettings;

// The detector's settings that `analyze --auto-threshold` derives from a
// recording, by the window's rule (ChooseAutoThreshold): the threshold midway
// between the two levels the signal sits at, and a dead band around it that
// clears the noise of both.
struct DerivedThreshold {
    SignalLevels levels;
    double threshold = 0.0;
    double hysteresis = 0.0;
};

// Reduces the recording's `channel` at `path` as `settings` say (processing mode,
// blocks, amplitude sign), in two passes, and derives the threshold from its two levels.
// Without two levels clear of the noise (or when the recording cannot be read)
// returns nothing and says why in `failure`.
std::optional<DerivedThreshold> DeriveThreshold(const std::string& path,
                                                const AcquisitionSettings& settings,
                                                InputChannel channel, std::string& failure);

// Both gates' of a recording with two gates (gate A on the left channel, gate B on the right),
// by the same rule, each of its two passes reading the recording once for both. A gate without
// two levels has no threshold and its failure says why; a recording that cannot be read gives
// neither, and says why in failureA.
struct BothGatesThresholds {
    std::optional<DerivedThreshold> a;
    std::optional<DerivedThreshold> b;
    std::string failureA;
    std::string failureB;
};
BothGatesThresholds DeriveThresholds(const std::string& path, const AcquisitionSettings& settings);

}  // namespace sonotime
