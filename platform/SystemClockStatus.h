#pragma once

#include <string>

namespace sonotime {

// What the system clock is worth as a reference for the sound card's rate: synchronised to
// time servers, it keeps the true second to a fraction of a ppm over minutes; free running, it
// is only another crystal, no better than the sound card's own.
struct SystemClockStatus {
    bool known = false;         // the kernel answered
    bool synchronised = false;  // the kernel's clock is disciplined (NTP or the like)
    double estimatedErrorSeconds = 0.0;
    double maximumErrorSeconds = 0.0;

    // Reads the kernel's view (adjtimex, changing nothing).
    static SystemClockStatus Read();
    // For the calibration's table: "system clock, synchronised (estimated error 0.5 ms)" or
    // "system clock, not synchronised (as good as another crystal)".
    std::string Text() const;
};

}  // namespace sonotime
