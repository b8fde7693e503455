// A save replaces the document's content and nothing else about it: a link stays a link, the
// permissions stay, a read-only document is refused, another window's save is not dropped
// unasked, and what interrupted saves left behind goes.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <chrono>

#include "DocumentFixture.h"
#include "FileReplacement.h"

namespace sonotime::testing {
namespace {

using SaveKeepsTheFileTest = DocumentTest;

fs::perms PermissionsOf(const fs::path& file) {
    return fs::status(file).permissions() & fs::perms::mask;
}

TEST_F(SaveKeepsTheFileTest, ThroughALinkTheTargetIsWrittenAndTheLinkStays) {
    fs::create_directory(folder / "real");
    const auto target = folder / "real" / "lesson.sonotime";
    const auto link = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(target, std::vector<sonotime::Run>{MakeRun(1, 0.5, 2)}), "");
    fs::create_symlink(fs::path("real") / "lesson.sonotime", link);

    ASSERT_EQ(DocumentFile::Save(link, std::vector<sonotime::Run>{MakeRun(4, 0.5, 3)}), "");

    EXPECT_TRUE(fs::is_symlink(link));
    const auto opened = DocumentFile::Open(target);
    ASSERT_EQ(opened.error, "");
    ASSERT_EQ(opened.runs.size(), 1u);
    EXPECT_EQ(opened.runs[0].number, 4);
}

TEST_F(SaveKeepsTheFileTest, ThePermissionsStayAndAReadOnlyDocumentIsRefused) {
    const auto document = folder / "lesson.sonotime";
    const std::vector<sonotime::Run> runs{MakeRun(1, 0.5, 2)};
    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    fs::permissions(document, fs::perms::owner_read | fs::perms::owner_write);

    ASSERT_EQ(DocumentFile::Save(document, runs), "");
    EXPECT_EQ(PermissionsOf(document), fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(document, fs::perms::owner_read | fs::perms::group_read);
    const auto before = Bytes(document);
    EXPECT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(2, 0.5, 1)}),
              "Cannot save \"" + document.string() + "\": it is read-only");
    EXPECT_TRUE(Bytes(document) == before);
    EXPECT_EQ(Strays({"lesson.sonotime"}), std::vector<std::string>{});
}

// Two windows on one document: the later save is refused while the file is not the one it
// opened, and the window can ask first.
TEST_F(SaveKeepsTheFileTest, ASaveByAnotherWindowIsNotDroppedUnasked) {
    const auto document = folder / "lesson.sonotime";
    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 2)}), "");
    const auto first = DocumentFile::Open(document);
    const auto second = DocumentFile::Open(document);
    ASSERT_EQ(first.error, "");
    EXPECT_FALSE(ChangedSince(document, first.stamp));

    ASSERT_EQ(DocumentFile::Save(document,
                                 std::vector<sonotime::Run>{MakeRun(1, 0.5, 2), MakeRun(2, 0.5, 1)},
                                 &first.stamp),
              "");
    EXPECT_TRUE(ChangedSince(document, second.stamp));
    const auto before = Bytes(document);

    const auto refused =
        DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(3, 0.5, 1)}, &second.stamp);

    EXPECT_EQ(refused.rfind("Cannot save \"" + document.string() +
                                "\": it was changed since it was opened or saved here",
                            0),
              0u)
        << refused;
    EXPECT_TRUE(Bytes(document) == before);
    // Asked and answered: the window saves without the stamp.
    EXPECT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(3, 0.5, 1)}), "");
}

// New files of saves that were killed are removed at the next save: ours by name, not while a
// save still holds one, and nothing else.
TEST_F(SaveKeepsTheFileTest, LeftoversOfInterruptedSavesAreRemovedAtTheNextSave) {
    const auto document = folder / "lesson.sonotime";
    const auto old = fs::file_time_type::clock::now() - std::chrono::minutes(5);
    const auto leftover = [&](const std::string& name) {
        WriteBytes(folder / name, std::string(4096, 'x'));
        fs::last_write_time(folder / name, old);
        return folder / name;
    };
    leftover(".lesson.sonotime.saving-0badf00d");
    leftover(".lesson.sonotime.saving-12345678");
    const auto running = leftover(".lesson.sonotime.saving-a1b2c3d4");
    const int lock = ::open(running.c_str(), O_RDONLY);
    ASSERT_EQ(::flock(lock, LOCK_EX), 0);  // a save that still runs
    leftover(".other.sonotime.saving-0badf00d");
    leftover(".lesson.sonotime.saving-notours!");
    WriteBytes(folder / ".lesson.sonotime.saving-fedcba98", "just now");

    ASSERT_EQ(DocumentFile::Save(document, std::vector<sonotime::Run>{MakeRun(1, 0.5, 2)}), "");
    ::close(lock);

    auto strays = Strays({"lesson.sonotime"});
    std::sort(strays.begin(), strays.end());
    EXPECT_EQ(strays, (std::vector<std::string>{
                          ".lesson.sonotime.saving-a1b2c3d4", ".lesson.sonotime.saving-fedcba98",
                          ".lesson.sonotime.saving-notours!", ".other.sonotime.saving-0badf00d"}));
    RemoveSaveLeftovers(document);
    EXPECT_FALSE(fs::exists(running));
}

}  // namespace
}  // namespace sonotime::testing
