/*
 * Keeps a map from sound file to its background encoding. Lookups for a run go through For, which
 * returns an encoding only if it is the one the run wants now. Begin adds entries, Fill hands a
 * finished result to the run, and erasing an entry is what ends an encoding.
 */
#include "SoundEncodings.h"

namespace sonotime {

SoundEncodings::SoundEncodings(std::filesystem::path folder) : folder(std::move(folder)) {}

SoundEncodings::~SoundEncodings() {
    // Cleared while `folder` and `turns`, which the encodings were given, still exist.
    encodings.clear();
}

const BackgroundEncoding* SoundEncodings::For(const Run& run) const {
    const auto found = encodings.find(run.sound.file);
    if (found == encodings.end()) {
        return nullptr;
    }
    return run.Wants(found->second->Asked()) ? found->second.get() : nullptr;
}

void SoundEncodings::Begin(const Run& run) {
    // A sound read from a document is encoded as it stands once its check found it whole.
    if (folder.empty() || run.sound.file.empty() || !run.soundDamage.empty() ||
        !run.sound.checked || run.Fits(run.sound.encoded) || For(run) != nullptr) {
        return;
    }
    // One a sound file: an encoding for the file's old channel or rate goes first.
    encodings.erase(run.sound.file);
    // emplace would keep an entry already there, so without the erase above the old encoding would
    // stay.
    encodings.emplace(run.sound.file, std::make_unique<BackgroundEncoding>(run, folder, turns));
}

void SoundEncodings::End(const std::filesystem::path& sound) {
    encodings.erase(sound);
}

void SoundEncodings::Fill(Run& run) const {
    const BackgroundEncoding* encoding = For(run);
    if (encoding != nullptr && encoding->Now() == BackgroundEncoding::State::Done) {
        run.sound.encoded = encoding->Result();
    }
}

SoundEncodings::Progress SoundEncodings::Of(std::span<const Run> runs) const {
    Progress progress;
    double sum = 0.0;
    int asked = 0;
    for (const Run& run : runs) {
        const BackgroundEncoding* encoding = run.Fits(run.sound.encoded) ? nullptr : For(run);
        if (encoding == nullptr) {
            continue;
        }
        ++asked;
        sum += encoding->Fraction();
        if (encoding->Now() == BackgroundEncoding::State::Encoding) {
            ++progress.encoding;
        }
    }
    // Two runs at 0.5 and 1.0 give 0.75. Runs that already hold a fitting encoding, or have none
    // begun, are not counted; if that leaves no run, the answer is 1.0 and nothing is divided by
    // zero.
    progress.fraction = asked > 0 ? sum / asked : 1.0;
    return progress;
}

}  // namespace sonotime
