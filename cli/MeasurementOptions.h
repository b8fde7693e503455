#pragma once

#include <optional>
#include <string>

#include "AcquisitionSettings.h"
#include "AudioSource.h"
#include "DetectorSettings.h"
#include "Experiment.h"
#include "ExportLayout.h"
#include "LeftOutPassages.h"
#include "MeasurementEngine.h"
#include "TableFormat.h"

namespace sonotime {

// Results computed from the crossing tables, printed in place of a layout: statistics (of one
// gate's crossings, or of the pairs of two gates), a picket fence, the pairs of two gates, the
// experiment's results with their uncertainty.
enum class ResultTable { None, Statistics, PicketFence, Gates, Experiment };

// The options that say how a measurement is reduced, detected and printed.
struct MeasurementOptions {
    ProcessingMode mode = ProcessingMode::Raw;
    int decimation = AcquisitionSettings::DefaultDecimation;
    int averages = AcquisitionSettings::DefaultAverages;
    double threshold = DetectorSettings::DefaultThreshold;
    double hysteresis = DetectorSettings::DefaultHysteresis;
    double flagLength = DetectorSettings::DefaultFlagLength;  // metres
    // The channel of one gate; unset for the left one.
    std::optional<InputChannel> channel;
    // Two gates: gate A on the left channel with `threshold` and `hysteresis`, gate B on the
    // right with its own, which are A's unless given; `gateDistance` from A to B in metres, 0
    // when not given.
    int gates = 1;
    double gateDistance = 0.0;
    std::optional<double> thresholdB;
    std::optional<double> hysteresisB;
    bool pendulum = false;
    bool triggered = false;
    bool invert = false;
    // The sound card's clock correction in millionths (from `calibrate`): times follow the
    // true rate.
    double clockPpm = 0.0;
    // How sure that correction is, in millionths: the results' clock part.
    double clockPpmUncertainty = AcquisitionSettings::DefaultClockPpmUncertainty;
    ExportLayout table = ExportLayout::CrossingTable;
    // Only for a recording (`analyze`): threshold and hysteresis derived from the
    // two levels its signal sits at, in place of `threshold` and `hysteresis`.
    bool autoThreshold = false;
    // Only for a live measurement (`record`): the capture rate, unset for the
    // default (44100, or a recording's own rate), and where the sound comes from.
    std::optional<int> sampleRate;
    std::string source = AudioSource::SoundCard;
    // What is computed from the crossings and how tables are written; a length
    // of 0 means the option was not given.
    ResultTable results = ResultTable::None;
    TableFormat format = TableFormat::Tsv;
    double pendulumLength = 0.0;  // metres
    double stripeSpacing = 0.0;   // metres
    // The experiment and what it needs beyond the lengths above: the parameters' uncertainties,
    // the amplitude, the pulley. Setup() fills in the lengths.
    ExperimentSetup experiment;
    // The passages its results leave out.
    LeftOutPassages leftOut;
    // Every passage goes into the tables, not only the newest MaxCrossings a live display keeps.
    bool allPassages = false;
    // Only for `record`: the WAV file that keeps the run's sound, empty for none.
    std::string keepPath;

    // Copies the options into the settings and the engine, as the program does
    // before a start: one gate, or gate A of two.
    void ApplyTo(AcquisitionSettings& settings, MeasurementEngine& engine) const;
    // The same for gate B of two: the right channel and B's own detector settings.
    void ApplyToGateB(AcquisitionSettings& settings, MeasurementEngine& engine) const;
    bool TwoGates() const { return gates == 2; }
    // The experiment with every parameter the options give.
    ExperimentSetup Setup() const;
};

}  // namespace sonotime
