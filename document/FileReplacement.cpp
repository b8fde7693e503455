#include "FileReplacement.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "DocumentFailure.h"
#include "SideFile.h"

namespace sonotime {

namespace fs = std::filesystem;

namespace {

std::string SyncFile(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int systemError = errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return std::string("the new file cannot be written to the disk (") +
               std::strerror(systemError) + ")";
    }
    ::close(fd);
    return {};
}

// After a rename the folder's entry has to reach the disk too; a folder that
// cannot be synced (some file systems refuse) leaves the file saved all the same.
void SyncFolder(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

std::string ReplaceFile(const fs::path& file, mode_t mode,
                        const std::function<std::string(const fs::path&)>& write) {
    std::error_code error;
    if (fs::is_directory(file, error)) {
        return "it is a folder";
    }
    try {
        const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
        SideFile temp(folder, "." + file.filename().string() + ".saving-", "", mode);
        temp.CloseFd();
        if (std::string failed = write(temp.Path()); !failed.empty()) {
            return failed;
        }
        if (std::string failed = SyncFile(temp.Path()); !failed.empty()) {
            return failed;
        }
        if (::rename(temp.Path().c_str(), file.c_str()) != 0) {
            return std::string("the new file cannot take its place (") + std::strerror(errno) + ")";
        }
        temp.Keep();
        SyncFolder(folder);
    } catch (const DocumentFailure& failure) {
        return failure.reason;
    }
    return {};
}

}  // namespace sonotime
