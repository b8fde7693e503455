/*
 * Makes a new file under a random name and ties its removal to the object's life. A path that is
 * not empty means the file is still to be removed: the destructor unlinks it then, while Keep and
 * Unlink clear the path.
 */
#include "SideFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "DocumentFailure.h"

namespace sonotime {

SideFile::SideFile(const std::filesystem::path& folder, const std::string& prefix,
                   const std::string& extension, mode_t mode) {
    std::random_device random;
    for (int attempt = 0; attempt < 100; ++attempt) {
        char part[16];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
        path = folder / (prefix + part + extension);
        // O_EXCL makes the open fail with EEXIST on a name already taken, so an existing file is
        // not touched. Only that error is worth another random name.
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        // Saved first, since the calls that follow may change errno.
        const int systemError = errno;
        path.clear();
        throw DocumentFailure{"no file can be made in the folder \"" + folder.string() + "\" (" +
                              std::strerror(systemError) + ")"};
    }
}

SideFile::~SideFile() {
    CloseFd();
    if (!path.empty()) {
        ::unlink(path.c_str());
    }
}

void SideFile::CloseFd() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

void SideFile::Unlink() {
    ::unlink(path.c_str());
    path.clear();
}

}  // namespace sonotime
