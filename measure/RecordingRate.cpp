/*
 * Checks a sample rate against inclusive limits: 1000 and 768000 give an empty string, 999 a
 * message naming both limits.
 */
#include "RecordingRate.h"

namespace sonotime {

std::string RecordingSampleRateProblem(int sampleRate) {
    if (sampleRate >= MinRecordingSampleRate && sampleRate <= MaxRecordingSampleRate) {
        return {};
    }
    return "sample rate " + std::to_string(sampleRate) + " Hz is outside " +
           std::to_string(MinRecordingSampleRate) + " to " +
           std::to_string(MaxRecordingSampleRate) + " Hz";
}

}  // namespace sonotime
