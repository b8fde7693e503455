#include <semaphore>

#include "../RunSoundBlob.h"
#include "BackgroundEncoding.h"
#include "DocumentFixture.h"
#include "SoundEncodings.h"

namespace {

using namespace sonotime;
using namespace sonotime::testing;

class BackgroundEncodingTest : public DocumentTest {
  protected:
    // Encodes `run`'s sound as a save right after it would find it, and gives it to the run.
    EncodedSound EncodeBefore(sonotime::Run& run) {
        const BackgroundEncoding encoding(run, folder / "sounds", turns);
        EXPECT_TRUE(encoding.WaitFor(std::chrono::seconds(30)));
        EXPECT_EQ(encoding.Now(), BackgroundEncoding::State::Done) << encoding.Error();
        // The file goes with the encoding: a copy stands in for it.
        EncodedSound encoded = encoding.Result();
        const fs::path kept = folder / ("kept-" + encoded.file.filename().string());
        fs::copy_file(encoded.file, kept);
        encoded.file = kept;
        run.sound.encoded = encoded;
        return encoded;
    }

    std::vector<std::string> EncodedFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder / "sounds")) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    std::counting_semaphore<> turns{2};
};

// A run whose sound was encoded before is saved from that file alone: its sound file may be gone
// by then. One gate on a mono file, on the right channel of a stereo one, and two gates.
TEST_F(BackgroundEncodingTest, ASaveCopiesTheSoundEncodedBefore) {
    struct Case {
        int channels;
        bool twoGates;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{2, true}}) {
        SCOPED_TRACE(std::to_string(c.channels) + (c.twoGates ? " two gates" : ""));
        sonotime::Run run = MakeRun(1, 1.0, 3, c.channels);
        run.settings.twoGates = c.twoGates;
        if (!c.twoGates) {
            run.tablesB = {};
        }
        const std::vector<std::int16_t> left = ReadChannel(run.sound.file, 0);
        const std::vector<std::int16_t> right = ReadChannel(run.sound.file, c.channels - 1);
        const EncodedSound encoded = EncodeBefore(run);
        EXPECT_EQ(encoded.frames, 44100);
        fs::remove(run.sound.file);

        const auto document = folder / "copied.sonotime";
        ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{run}), "");
        EXPECT_EQ(RunSoundBlob(document, 1), Bytes(encoded.file));
        const auto opened = DocumentFile::Open(document, folder / "sounds");
        ASSERT_EQ(opened.error, "");
        const sonotime::Run& read = opened.runs.at(0);
        EXPECT_EQ(read.sound.frames, 44100);
        EXPECT_EQ(ReadChannel(read.sound.file, 0), c.twoGates || c.channels == 1 ? left : right);
        if (c.twoGates) {
            EXPECT_EQ(ReadChannel(read.sound.file, 1), right);
        }
    }
}

// An encoding that is no longer the run's sound (the run now takes the other channel, the file
// was cut short or replaced since it was checked) is not copied: the save encodes the sound.
TEST_F(BackgroundEncodingTest, AnEncodingThatNoLongerFitsIsMadeAgain) {
    const std::vector<std::function<void(sonotime::Run&)>> changes{
        [](sonotime::Run& run) { run.settings.channel = InputChannel::Left; },
        [](sonotime::Run& run) { fs::resize_file(run.sound.encoded.file, 100); },
        [](sonotime::Run& run) { run.sound.encoded.from = run.sound.file.string() + ".old"; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        SCOPED_TRACE(i);
        sonotime::Run run = MakeRun(1, 1.0, 3, 2);
        EncodeBefore(run);
        changes[i](run);
        const auto document = folder / "again.sonotime";
        ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{run}), "");
        const auto opened = DocumentFile::Open(document, folder / "sounds");
        ASSERT_EQ(opened.error, "");
        EXPECT_EQ(ReadChannel(opened.runs.at(0).sound.file),
                  ReadChannel(run.sound.file, run.settings.channel == InputChannel::Left ? 0 : 1));
    }
}

// A run opened from a document has its sound as the document held it: saved again, the bytes are
// those of the first document.
TEST_F(BackgroundEncodingTest, AnOpenedRunIsSavedWithTheBytesItWasReadWith) {
    const auto first = folder / "first.sonotime";
    ASSERT_EQ(DocumentFile::Save(first, std::vector<sonotime::Run>{MakeRun(1, 1.0, 3)}), "");
    const auto opened = DocumentFile::Open(first, folder / "sounds");
    ASSERT_EQ(opened.error, "");
    const sonotime::Run& run = opened.runs.at(0);
    EXPECT_TRUE(run.Fits(run.sound.encoded));

    const auto second = folder / "second.sonotime";
    ASSERT_EQ(DocumentFile::Save(second, opened.runs), "");
    EXPECT_EQ(RunSoundBlob(second, 1), RunSoundBlob(first, 1));
}

// An encoding stopped halfway (the run deleted, the program ending) leaves no file; one that
// cannot make its file says why, and the save then encodes the sound itself.
TEST_F(BackgroundEncodingTest, AStoppedOrFailedEncodingLeavesNoFile) {
    const sonotime::Run longRun = MakeRun(1, 60.0, 3);
    { const BackgroundEncoding stopped(longRun, folder / "sounds", turns); }
    EXPECT_TRUE(EncodedFiles().empty());

    const sonotime::Run run = MakeRun(2, 1.0, 3);
    const BackgroundEncoding failed(run, folder / "no-such-folder", turns);
    ASSERT_TRUE(failed.WaitFor(std::chrono::seconds(30)));
    EXPECT_EQ(failed.Now(), BackgroundEncoding::State::Failed);
    EXPECT_NE(failed.Error().find("no-such-folder"), std::string::npos) << failed.Error();
    EXPECT_TRUE(failed.Result().file.empty());

    sonotime::Run unencoded = run;
    ASSERT_EQ(
        DocumentFile::Save(folder / "encoded.sonotime", std::vector<sonotime::Run>{unencoded}), "");
    EXPECT_EQ(DocumentFile::Open(folder / "encoded.sonotime").error, "");
}

// The runs' encodings: one a sound file, made once, given to the run once done, gone with it.
TEST_F(BackgroundEncodingTest, EncodingsFollowTheRuns) {
    SoundEncodings encodings(folder / "sounds");
    sonotime::Run run = MakeRun(1, 2.0, 3, 2);
    encodings.Begin(run);
    encodings.Begin(run);  // already under way: not begun again
    for (int wait = 0; encodings.Of({&run, 1}).encoding > 0 && wait < 3000; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(encodings.Of({&run, 1}).encoding, 0);
    EXPECT_EQ(EncodedFiles().size(), 1u);
    encodings.Fill(run);
    ASSERT_TRUE(run.Fits(run.sound.encoded));
    EXPECT_EQ(run.sound.encoded.channel, InputChannel::Right);

    // The other channel is another encoding, in place of the first.
    sonotime::Run other = run;
    other.settings.channel = InputChannel::Left;
    encodings.Begin(other);
    encodings.Fill(other);
    EXPECT_FALSE(other.Fits(run.sound.encoded));
    EXPECT_EQ(encodings.Of({&other, 1}).encoding, 1);

    encodings.End(run.sound.file);
    EXPECT_TRUE(EncodedFiles().empty());
}

}  // namespace
