#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sonotime {

// The edges of a reference signal on one channel (a 1 PPS pulse's leading edges, a tone's
// rising zero crossings), as frame positions to a fraction of a frame: where the samples cross
// `level`, linearly interpolated, counted only after they have been beyond the dead band
// `level` -+ `deadBand` on the other side. Fed a run's samples in order, in pieces of any size.
class ReferenceEdges {
  public:
    // `rising`: edges from below `level` to above it, otherwise from above to below.
    ReferenceEdges(double level, double deadBand, bool rising)
        : level(level), deadBand(deadBand), sign(rising ? 1.0 : -1.0) {}

    // The next samples of the channel, as fractions of full scale.
    void Take(std::span<const double> samples);

    // Frame positions of the edges so far, from the first sample taken.
    const std::vector<double>& Edges() const { return edges; }
    std::int64_t SamplesTaken() const { return position; }

  private:
    double level;
    double deadBand;
    double sign;
    bool armed = false;           // beyond the dead band on the far side since the last edge
    std::int64_t lastBelow = -1;  // the last sample below the level, and its value
    double lastBelowValue = 0.0;
    bool crossed = false;  // a sample at or above the level came since then: the first's value
    double firstAboveValue = 0.0;
    std::int64_t position = 0;
    std::vector<double> edges;
};

}  // namespace sonotime
