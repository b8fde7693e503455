#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "CrossingTables.h"
#include "Experiment.h"
#include "LeftOutPassages.h"
#include "RunSettings.h"
#include "SoundGap.h"

namespace sonotime {

// Where a run's sound waits outside the document: a sound file (any format
// libsndfile reads, at the run's rate). A stereo file's channel in the run's
// settings is the one the run measured, and the only one a document keeps; a mono
// file is that channel. A run with two gates keeps both channels: gate A's on the
// left, gate B's on the right.
// Sound lost on the way in is not in the file: each gap says where it was left out and how much,
// so that an analysis puts it back and gives the times the live run gave.
struct RunSound {
    std::filesystem::path file;  // empty: no sound at hand (a document listed, not opened)
    std::int64_t frames = 0;     // frames of the channel in the document
    std::vector<SoundGap> gaps;  // in the order of the sound
};

// One measurement from Start to Stop: what it was measured with, when, how long,
// what it found and what it heard.
struct Run {
    using StartTime = std::chrono::sys_time<std::chrono::milliseconds>;

    int number = 0;  // "Run 3"; numbers stay when an earlier run is deleted
    RunSettings settings;
    // What the run measures and its parameters, which its results come from. Its flag length
    // and gate distance are the settings' (its own values of them are not used): Experiment()
    // gives it whole.
    ExperimentSetup experiment;
    StartTime startTime{};          // wall clock at Start
    std::int64_t lengthFrames = 0;  // how long the run went, in frames at its rate
    bool soundComplete = true;      // false: the keeping ended before the run did
    CrossingTables tables;          // as the run left them (gate A's with two gates)
    CrossingTables tablesB;         // gate B's, in a run with two gates
    LeftOutPassages leftOut;        // passages its results leave out
    RunSound sound;
    // Why the document's sound of this run cannot be used ("its sound does not decode: ..."):
    // the run opened with its tables and settings but without sound. Empty when it is whole.
    std::string soundDamage;

    ExperimentSetup Experiment() const {
        ExperimentSetup whole = experiment;
        whole.flagLength.value = settings.flagLength;
        whole.gateDistance.value = settings.gateDistance;
        return whole;
    }

    double LengthSeconds() const {
        return settings.sampleRate > 0 ? static_cast<double>(lengthFrames) / settings.sampleRate
                                       : 0.0;
    }
};

}  // namespace sonotime
