#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace sonotime {

// A file of the program's own in a scratch folder, written once from its start to its end and
// then read through a read-only mapping, so that what it holds costs the process only the pages
// it reads.
//
// The file is unlinked as soon as it is made: nothing outside can open or change it, and its
// space goes back when the last descriptor and mapping go, however the program ends (a crash or
// a kill included).
class ScratchFile {
  public:
    ScratchFile() = default;
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    // Makes the file in `folder`; false, with Error(), when it cannot be made.
    bool Create(const std::string& folder);
    // Writes `bytes` at the end; false, with Error(), when they do not all go (the disk is
    // full, or the file reached its size limit). Size() counts only whole writes.
    bool Append(const void* data, std::size_t bytes);
    // Reads back `bytes` from `offset` of what was written; false when they cannot be read.
    bool Read(std::size_t offset, void* into, std::size_t bytes) const;
    // Maps what was written for reading (nothing is appended after); false, with Error(), when
    // the mapping cannot be made or the file no longer holds Size() bytes.
    bool Map();

    std::size_t Size() const { return size; }
    // The mapping, after Map(); null before or for an empty file.
    const void* Data() const { return mapped; }
    // Gives back the pages of [offset, offset + bytes) of the mapping that the process holds;
    // a later read brings them in again from the file.
    void Release(std::size_t offset, std::size_t bytes) const;
    // A read of the mapping far from the one before (where a search led). The kernel maps a
    // stretch of the file around each such read (64 KiB), so a run with thousands of passages
    // would soon hold most of its file: every ReadsBetweenReleases of them, the pages go back.
    void NoteScatteredRead() const {
        if (scatteredReads.fetch_add(1, std::memory_order_relaxed) % ReadsBetweenReleases ==
            ReadsBetweenReleases - 1) {
            Release(0, size);
        }
    }
    const std::string& Error() const { return error; }

    static constexpr int ReadsBetweenReleases = 128;

  private:
    bool Fail(const std::string& what);

    int fd = -1;
    std::string where;  // the folder
    std::size_t size = 0;
    void* mapped = nullptr;
    std::string error;
    mutable std::atomic<int> scatteredReads{0};
};

}  // namespace sonotime
