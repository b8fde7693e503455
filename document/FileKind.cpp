#include "FileKind.h"

#include <fcntl.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "StandardErrorSilencer.h"

namespace sonotime::DocumentFile {

namespace {

constexpr std::array<char, 16> SqliteHeader{'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                            'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

}  // namespace

FileKind Examine(const std::filesystem::path& file, std::string& reason) {
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        reason = std::strerror(errno);
        return FileKind::Unreadable;
    }
    if (S_ISDIR(status.st_mode)) {
        return FileKind::Folder;
    }
    // A pipe would block the reader until something writes into it, and a device never ends.
    constexpr const char* NotAFile = "it is not a file but a pipe or a device";
    if (!S_ISREG(status.st_mode)) {
        reason = NotAFile;
        return FileKind::Unreadable;
    }
    if (status.st_size == 0) {
        return FileKind::EmptyDocument;
    }
    // Without blocking, should the name have become a pipe since it was looked at.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        reason = std::strerror(errno);
        return FileKind::Unreadable;
    }
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        reason = NotAFile;
        return FileKind::Unreadable;
    }
    std::array<char, SqliteHeader.size()> header{};
    const auto read = ::read(fd, header.data(), header.size());
    ::close(fd);
    if (read == static_cast<ssize_t>(header.size()) && header == SqliteHeader) {
        return FileKind::Document;
    }
    SF_INFO info{};
    // A damaged MPEG stream makes its decoder print notes of its own; whoever asks gives the
    // message that counts.
    const StandardErrorSilencer quiet;
    if (SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info)) {
        sf_close(sound);
        return FileKind::Recording;
    }
    return FileKind::Other;
}

FileKind Classify(const std::filesystem::path& file) {
    std::string reason;
    return Examine(file, reason);
}

}  // namespace sonotime::DocumentFile
