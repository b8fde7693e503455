/*
 * Keeps an append-only file whose end is tracked in `size` and whose reads and writes all name
 * their own offset, so the descriptor's file position never matters. The calls go in order:
 * `Create`, any number of `Append`, then `Map`, after which the values are read from memory and
 * `Release` trims what stays resident. Steps that report a reason pass through `Fail`, which turns
 * the current errno into the stored message.
 */
#include "ScratchFile.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace sonotime {

ScratchFile::~ScratchFile() {
    // Unmaps by `size`, so that must still be the length `Map` used.
    if (mapped != nullptr) {
        ::munmap(mapped, size);
    }
    if (fd >= 0) {
        ::close(fd);
    }
}

// Reads errno, so it must directly follow the failed call, or the caller sets errno first. The
// constant false lets callers return its result.
bool ScratchFile::Fail(const std::string& what) {
    error = what + " (" + std::strerror(errno) + ")";
    return false;
}

bool ScratchFile::Create(const std::string& folder) {
    std::string name = folder + "/reduced-XXXXXX";
    // mkstemp writes the chosen name over the X's, so it needs a writable, terminated copy.
    std::vector<char> path(name.begin(), name.end());
    path.push_back('\0');
    fd = ::mkstemp(path.data());
    if (fd < 0) {
        return Fail("no file can be made in " + folder);
    }
    where = folder;
    ::unlink(path.data());
    return true;
}

bool ScratchFile::Append(const void* data, std::size_t bytes) {
    const auto* from = static_cast<const char*>(data);
    std::size_t written = 0;
    // pwrite may take only part. With `size` 100 and 50 bytes, a first write of 30 is followed by
    // one of 20 at offset 130.
    while (written < bytes) {
        const ssize_t done =
            ::pwrite(fd, from + written, bytes - written, static_cast<off_t>(size + written));
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // A write of zero bytes sets no errno, so the message gets one here.
            if (done == 0) {
                errno = ENOSPC;
            }
            return Fail("their file in " + where + " cannot be written");
        }
        written += static_cast<std::size_t>(done);
    }
    size += bytes;
    return true;
}

bool ScratchFile::Read(std::size_t offset, void* into, std::size_t bytes) const {
    auto* to = static_cast<char*>(into);
    std::size_t done = 0;
    while (done < bytes) {
        const ssize_t got = ::pread(fd, to + done, bytes - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        // Zero means the file ended before the range did.
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

bool ScratchFile::Map() {
    // mmap refuses a length of zero, so an empty file succeeds with `mapped` left null.
    if (size == 0) {
        return true;
    }
    // What was written must all be there before it is read as values.
    struct stat status {};
    if (::fstat(fd, &status) != 0) {
        return Fail("their file in " + where + " cannot be examined");
    }
    if (static_cast<std::uint64_t>(status.st_size) != size) {
        errno = EIO;
        return Fail("their file in " + where + " is not the size it was written to");
    }
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (at == MAP_FAILED) {
        return Fail("their file in " + where + " cannot be mapped");
    }
    mapped = at;
    return true;
}

void ScratchFile::Release(std::size_t offset, std::size_t bytes) const {
    if (mapped == nullptr || offset >= size) {
        return;
    }
    // Whole pages within the range: a page that holds values outside it stays.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    // With 4096-byte pages, offset 5000 and 10000 bytes give 8192 to 12288, or to 16384 if the
    // file ends at 15000.
    const std::size_t from = (offset + page - 1) / page * page;
    const std::size_t end = std::min(offset + bytes, size);
    // The mapping's last page holds nothing beyond the file's end.
    const std::size_t to = end == size ? (size + page - 1) / page * page : end / page * page;
    if (to > from) {
        ::madvise(static_cast<char*>(mapped) + from, to - from, MADV_DONTNEED);
    }
}

}  // namespace sonotime
