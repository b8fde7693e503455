#include "ReferenceRate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "LineFit.h"

namespace sonotime {
namespace {

std::string Number(const char* pattern, double value) {
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Frames per edge interval from the edges' positions, each edge numbered by how many
// intervals of `expected` frames it lies after the first. Sets `problem` when the edges do not
// fall on that grid or there are too few.
ClockCalibration FitEdges(std::span<const double> edges, double expected, std::int32_t nominalRate,
                          double intervalsPerSecond, int minEdges, const std::string& what) {
    ClockCalibration result;
    result.nominalRate = nominalRate;
    if (static_cast<int>(edges.size()) < minEdges) {
        result.problem = "no " + what + " found on the reference channel (" +
                         std::to_string(edges.size()) + " edges)";
        return result;
    }
    std::vector<double> numbers(edges.size());
    for (std::size_t i = 1; i < edges.size(); ++i) {
        const double intervals = (edges[i] - edges[i - 1]) / expected;
        const double whole = std::round(intervals);
        // A card off by a few percent moves an edge by that share of an interval, no more.
        if (whole < 1.0 || std::abs(intervals - whole) > ReferenceRate::MaxOffsetFraction * whole) {
            result.problem = "the reference channel's edges are not spaced as " + what +
                             " would be: two come " +
                             Number("%.4g", (edges[i] - edges[i - 1]) / nominalRate) +
                             " s apart (at " + Number("%.1f", edges[i - 1] / nominalRate) + " s)";
            return result;
        }
        numbers[i] = numbers[i - 1] + whole;
    }
    const LineFit line = LineFit::Through(numbers, edges);
    if (!line.slope) {
        result.problem = "no " + what + " found on the reference channel";
        return result;
    }
    const double perInterval = *line.slope;
    result.measuredRate = perInterval * intervalsPerSecond;
    result.ppm = ClockCalibration::PpmOf(result.measuredRate, nominalRate);
    result.seconds = (edges.back() - edges.front()) / result.measuredRate;
    if (std::abs(result.ppm) > ReferenceRate::MaxOffsetFraction * 1e6) {
        result.problem = "the reference is " + Number("%.1f", result.ppm / 1e4) +
                         " % off the nominal rate: not the reference asked for";
        return result;
    }
    double fromHalves = 0.0;
    const std::size_t half = edges.size() / 2;
    if (half >= 2 && edges.size() - half >= 2) {
        const LineFit first = LineFit::Through(std::span(numbers).first(half), edges.first(half));
        const LineFit second =
            LineFit::Through(std::span(numbers).subspan(half), edges.subspan(half));
        if (first.slope && second.slope) {
            fromHalves = std::abs(*first.slope - *second.slope) / perInterval * 1e6 / 2.0;
        }
    }
    const double fromScatter = line.slopeError ? *line.slopeError / perInterval * 1e6 : 0.0;
    result.uncertaintyPpm = std::max(fromScatter, fromHalves);
    return result;
}

}  // namespace

ClockCalibration ReferenceRate::FromPulses(std::span<const double> edgeFrames,
                                           std::int32_t nominalRate) {
    return FitEdges(edgeFrames, nominalRate, nominalRate, 1.0, MinPulses, "1 PPS pulses");
}

ClockCalibration ReferenceRate::FromTone(std::span<const double> crossingFrames,
                                         std::int32_t nominalRate, double toneHertz) {
    ClockCalibration result;
    result.nominalRate = nominalRate;
    if (crossingFrames.size() >= 2) {
        // The tone's frequency as the nominal rate has it: a card off by a few percent shows
        // it that much off too, a tone of another frequency much more.
        const double cycles = static_cast<double>(crossingFrames.size() - 1);
        const double heard =
            cycles * nominalRate / (crossingFrames.back() - crossingFrames.front());
        if (std::abs(heard / toneHertz - 1.0) > MaxOffsetFraction) {
            result.problem = "the tone on the reference channel is at " + Number("%.6g", heard) +
                             " Hz, not " + Number("%.6g", toneHertz) + " Hz";
            return result;
        }
    }
    return FitEdges(crossingFrames, nominalRate / toneHertz, nominalRate, toneHertz, MinToneCycles,
                    "a tone of " + Number("%.6g", toneHertz) + " Hz");
}

}  // namespace sonotime
