#include <condition_variable>
#include <map>
#include <mutex>

#include "../RunSoundBlob.h"
#include "DocumentFixture.h"
#include "SoundChecks.h"

namespace sonotime::testing {
namespace {

using SoundChecksTest = DocumentTest;

// Sounds opened with their headers alone checked are decoded to the end on a thread of their own:
// one answer a sound, whole or why not, and none for a check no longer wanted.
TEST_F(SoundChecksTest, EachSoundAskedForIsAnsweredOnce) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document,
                                 std::vector<sonotime::Run>{MakeRun(1, 1.0, 3), MakeRun(2, 1.0, 2),
                                                            MakeRun(3, 0.5, 0)}),
              "");
    // A bit flipped in the middle of run 2's sound, its header whole.
    auto bytes = Bytes(document);
    const auto at = bytes.find(RunSoundBlob(document, 2, 20000, 32));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 16] ^= 0x10;
    WriteBytes(document, bytes);
    const auto opened =
        DocumentFile::Open(document, folder / "sounds", DocumentFile::SoundCheck::Header);
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 3u);

    std::mutex mutex;
    std::condition_variable rung;
    int answers = 0;
    SoundChecks checks;
    checks.OnChecked([&] {
        const std::lock_guard lock(mutex);
        ++answers;
        rung.notify_all();
    });
    for (const sonotime::Run& run : opened.runs) {
        checks.Begin(run);
    }
    checks.Begin(opened.runs[0]);  // asked for already
    checks.End(opened.runs[2].sound.file);

    std::map<fs::path, std::string> found;
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(rung.wait_for(lock, std::chrono::seconds(30), [&] { return answers >= 2; }));
    }
    for (const auto& checked : checks.TakeChecked()) {
        EXPECT_TRUE(found.emplace(checked.file, checked.problem).second) << checked.file;
    }
    EXPECT_FALSE(checks.Asked(opened.runs[0].sound.file));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[opened.runs[0].sound.file], "");
    EXPECT_NE(found[opened.runs[1].sound.file].find("its sound does not decode"), std::string::npos)
        << found[opened.runs[1].sound.file];
    checks.OnChecked({});
    EXPECT_TRUE(checks.TakeChecked().empty());
}

}  // namespace
}  // namespace sonotime::testing
