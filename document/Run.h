#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CrossingTables.h"
#include "CrossingUncertainty.h"
#include "Experiment.h"
#include "InputChannel.h"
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
// The sound of a run as a document keeps it, encoded before a save asks for it (in the
// background, or read from a document as it stands): a FLAC file that was checked to decode to
// `frames` frames when it was made. It stands for the run's sound only while it was made from
// the same file with the same channel, channels and rate (FitsRun), so a run analysed again with
// another channel is encoded again, and one analysed again with other settings is not.
struct EncodedSound {
    std::filesystem::path file;  // empty: not encoded
    std::filesystem::path from;  // the sound file it was made from
    InputChannel channel = InputChannel::Left;
    bool bothChannels = false;
    std::int32_t sampleRate = 0;
    std::int64_t frames = 0;
    std::int64_t bytes = 0;  // the file's size when it was checked
};

struct RunSound {
    std::filesystem::path file;  // empty: no sound at hand (a document listed, not opened)
    std::int64_t frames = 0;     // frames of the channel in the document
    std::vector<SoundGap> gaps;  // in the order of the sound
    EncodedSound encoded;
    // False for a sound read from a document whose header alone was checked as it was opened
    // (DocumentFile::SoundCheck::Header): until it is decoded to the end and found whole
    // (DocumentFile::SettleSound), nothing of it is shown, analysed, exported or copied.
    bool checked = true;
};

// How sure a run's crossing times are, read from its sound: held in memory beside the run, never
// written into a document. It stands for the run only while the run's tables are the ones it was
// read for (the same settings and as many crossings), so a run analysed again drops it.
struct KnownCrossingUncertainty {
    RunSettings settings;  // the run's settings when it was read
    CrossingUncertainty a;
    CrossingUncertainty b;  // gate B's, in a run with two gates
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
    // The value of the document's varied quantity (VariedQuantity, in its unit) this run was
    // measured at, with its uncertainty (0: none given); empty until one is entered.
    std::optional<Measured> variedValue;
    // The graph of the results over runs and its fit pass this run by.
    bool leftOutOfGraph = false;
    // The file name of the recording the run was analysed from (empty: it was measured live).
    // Only shown, never opened: the document keeps the run's sound itself.
    std::string recordingName;
    // How sure its crossing times are, once read from its sound; empty until then.
    std::optional<KnownCrossingUncertainty> crossingUncertainty;

    // A file's name as a run keeps it: the name alone, within MaxRecordingNameBytes, with
    // control characters shown as '?'.
    static constexpr std::size_t MaxRecordingNameBytes = 255;
    static std::string RecordingNameOf(const std::filesystem::path& recording) {
        std::string name = recording.filename().string();
        if (name.size() > MaxRecordingNameBytes) {
            std::size_t end = MaxRecordingNameBytes;
            while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
                --end;  // not inside a UTF-8 sequence
            }
            name.resize(end);
        }
        for (char& c : name) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                c = '?';
            }
        }
        return name;
    }

    ExperimentSetup Experiment() const {
        ExperimentSetup whole = experiment;
        whole.flagLength.value = settings.flagLength;
        whole.gateDistance.value = settings.gateDistance;
        return whole;
    }

    // Whether the run's sound is at hand to be shown, analysed or exported: a file, checked.
    bool SoundAtHand() const { return !sound.file.empty() && sound.checked; }

    // Gate A's (or the one gate's) and gate B's crossing uncertainty, where one is known that
    // fits the run's tables as they stand; otherwise null.
    const CrossingUncertainty* CrossingUncertaintyA() const {
        return CrossingUncertaintyHolds() ? &crossingUncertainty->a : nullptr;
    }
    const CrossingUncertainty* CrossingUncertaintyB() const {
        return CrossingUncertaintyHolds() && settings.twoGates ? &crossingUncertainty->b : nullptr;
    }
    bool CrossingUncertaintyHolds() const {
        if (!crossingUncertainty || !(crossingUncertainty->settings == settings)) {
            return false;
        }
        const auto fits = [](const CrossingUncertainty& u, const CrossingTables& t) {
            return u.entries.size() == t.entryTimes.size() && u.exits.size() == t.exitTimes.size();
        };
        return fits(crossingUncertainty->a, tables) &&
               (!settings.twoGates || fits(crossingUncertainty->b, tablesB));
    }

    // The encoding this run's sound as it now stands would have.
    EncodedSound EncodingWanted() const {
        EncodedSound wanted;
        wanted.from = sound.file;
        wanted.channel = settings.channel;
        wanted.bothChannels = settings.twoGates;
        wanted.sampleRate = settings.sampleRate;
        return wanted;
    }
    // Whether an encoding made from `encoded`'s file, channel, channels and rate is this run's
    // sound as a document keeps it.
    bool Wants(const EncodedSound& encoded) const {
        const EncodedSound wanted = EncodingWanted();
        return !sound.file.empty() && encoded.from == wanted.from &&
               encoded.bothChannels == wanted.bothChannels &&
               encoded.sampleRate == wanted.sampleRate &&
               (wanted.bothChannels || encoded.channel == wanted.channel);
    }
    // Whether `encoded` is an encoding of this run's sound as a document keeps it.
    bool Fits(const EncodedSound& encoded) const { return !encoded.file.empty() && Wants(encoded); }

    // Counted at the card's true rate.
    double LengthSeconds() const {
        return settings.sampleRate > 0 ? static_cast<double>(lengthFrames) / settings.TrueRate()
                                       : 0.0;
    }
};

}  // namespace sonotime
