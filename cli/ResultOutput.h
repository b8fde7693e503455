#pragma once

#include <cstdio>
#include <string>

namespace sonotime {

class MeasurementEngine;
struct GatePairing;
struct MeasurementOptions;

// The options that only make sense together: empty, or what is missing.
std::string CheckResultOptions(const MeasurementOptions& options);

// Says on `err` how many earlier passages fell out of the engine's tables, when any did and the
// engine did not keep every passage.
void WarnOfDroppedPassages(const MeasurementEngine& engine, std::FILE* err);

// Writes a table's text to `out`. Returns the exit code: 0, or 1 (said on `err`) when standard
// output cannot take it.
int PrintTable(const std::string& text, std::FILE* out, std::FILE* err);

// Prints what the options ask for: a layout of the engine's data or results
// computed from its crossings, in the chosen format. Returns the exit code: 0,
// or 1 when standard output cannot take it.
int PrintResults(const MeasurementEngine& engine, const MeasurementOptions& options, std::FILE* out,
                 std::FILE* err);

// The same for the pairs of two gates: the gates table or its statistics.
int PrintGateResults(const GatePairing& pairing, const MeasurementOptions& options, std::FILE* out,
                     std::FILE* err);

}  // namespace sonotime
