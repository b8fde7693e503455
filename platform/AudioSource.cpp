/*
 * Chooses the device by exact comparison with the two fixed names; any other string, even "Demo"
 * or an empty one, is taken as a recording's path.
 */
#include "AudioSource.h"

#include "PortAudioDevice.h"
#include "RecordingDevice.h"
#include "SimulatedGateDevice.h"

namespace sonotime {

std::unique_ptr<AudioDevice> AudioSource::Open(const std::string& source,
                                               const AcquisitionSettings& settings, double speed) {
    if (source == SoundCard) {
        // The sound card takes neither the settings nor the speed.
        return std::make_unique<PortAudioDevice>();
    }
    if (source == Demo) {
        return std::make_unique<SimulatedGateDevice>(settings, speed);
    }
    return std::make_unique<RecordingDevice>(source, speed);
}

}  // namespace sonotime
