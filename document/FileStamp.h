#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

namespace sonotime {

// What a file was when a program read or wrote it: which file (a save by rename makes a new
// one), its size and its time of change. Another window's or program's save since then gives
// another stamp, so a window can ask before its own save would drop what the other wrote.
struct FileStamp {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t changedNanoseconds = 0;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file `file` names (through its links), or nothing when there is no file.
std::optional<FileStamp> StampOf(const std::filesystem::path& file);

// True when `file` is not the file `stamp` was taken of: saved, changed or removed since.
inline bool ChangedSince(const std::filesystem::path& file, const FileStamp& stamp) {
    return StampOf(file) != stamp;
}

}  // namespace sonotime
