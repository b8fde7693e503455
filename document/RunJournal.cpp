#include "RunJournal.h"

#include <algorithm>
#include <system_error>

#include "DocumentFile.h"
#include "FlacSound.h"
#include "SoundFileReader.h"

namespace sonotime::RunJournal {

namespace fs = std::filesystem;

namespace {

constexpr const char* Extension = ".sonotime";

// Puts the sound file beside the journal to `run`, as it holds it now.
void AttachSound(Run& run, const fs::path& soundFile) {
    run.soundDamage.clear();
    SoundFileReader reader;
    if (!reader.Open(soundFile.string()) || reader.SampleRate() != run.settings.sampleRate) {
        run.sound = RunSound{};
        run.soundComplete = false;
        return;
    }
    run.sound.file = soundFile;
    run.sound.frames = reader.Frames();
    // A run read from a document may have left before its sound was checked to the end: such a
    // sound (FLAC as a document keeps it) is checked again before it is used.
    run.sound.checked = !IsDocumentSound(soundFile, run.settings.twoGates ? 2 : 1);
    std::erase_if(run.sound.gaps,
                  [&](const SoundGap& gap) { return gap.frame > run.sound.frames; });
    std::int64_t lost = 0;
    for (const SoundGap& gap : run.sound.gaps) {
        lost += gap.lostFrames;
    }
    // The sound went on after the journal was last written: so did the run.
    run.lengthFrames = std::max(run.lengthFrames, run.sound.frames + lost);
}

}  // namespace

fs::path For(const fs::path& soundFile) {
    fs::path journal = soundFile;
    journal += Extension;
    return journal;
}

std::string Write(const Run& run) {
    Run journaled = run;
    journaled.soundDamage.clear();
    return DocumentFile::SaveTables(For(run.sound.file), std::span<const Run>(&journaled, 1));
}

void Remove(const fs::path& soundFile) {
    std::error_code ignored;
    fs::remove(For(soundFile), ignored);
}

Found Read(const fs::path& folder) {
    Found found;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const fs::path& journal = entry.path();
        if (journal.extension() != Extension || !entry.is_regular_file(error)) {
            continue;
        }
        DocumentFile::Opened opened = DocumentFile::Open(journal);
        if (!opened.error.empty()) {
            found.problems.push_back(opened.error);
            continue;
        }
        fs::path soundFile = journal;
        soundFile.replace_extension();
        for (Run& run : opened.runs) {
            AttachSound(run, soundFile);
            found.runs.push_back(std::move(run));
        }
    }
    std::sort(found.runs.begin(), found.runs.end(),
              [](const Run& a, const Run& b) { return a.number < b.number; });
    return found;
}

}  // namespace sonotime::RunJournal
