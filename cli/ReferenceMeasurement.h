#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "CalibrationOptions.h"
#include "ClockCalibration.h"

namespace sonotime {

// One pass over the reference channel from its first sample: hands every piece of samples (as
// fractions of full scale) to the visitor in order. Returns an empty text, or why the samples
// could not all be read.
using ReferenceChannelPass =
    std::function<std::string(const std::function<void(std::span<const double>)>& visit)>;

// The sound card's rate from the reference on one channel, read in three passes: the two levels
// it sits at (SignalLevelFinder), then its edges midway between them. A pulse's leading edge
// leaves the level the channel sits at most of the time; a tone's rising zero crossings are
// taken. A channel without two levels has no reference on it.
ClockCalibration MeasureAgainstReference(const ReferenceChannelPass& pass, std::int32_t nominalRate,
                                         const ClockReferenceChoice& reference);

// The same for the right channel of the recording at `path`: its own rate is the nominal one.
ClockCalibration MeasureRecordingAgainstReference(const std::string& path,
                                                  const ClockReferenceChoice& reference);

}  // namespace sonotime
