#include "FileReplacement.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "DocumentFailure.h"
#include "SideFile.h"

namespace sonotime {

namespace fs = std::filesystem;

namespace {

constexpr const char* SavingInfix = ".saving-";
// A save's new file is locked from its making to its rename; one older than this whose lock is
// free was left by a save that ended before it was done (a kill, a crash, a power cut).
constexpr auto StrayAge = std::chrono::minutes(1);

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

// The file `file` names after its links are followed: a save through a link writes the file it
// points to and leaves the link as it was.
fs::path FollowLinks(const fs::path& file) {
    fs::path target = file;
    std::error_code error;
    for (int hop = 0; hop < 40 && fs::is_symlink(target, error); ++hop) {
        const fs::path link = fs::read_symlink(target, error);
        if (error) {
            break;
        }
        target = link.is_absolute() ? link : target.parent_path() / link;
    }
    return target;
}

fs::path FolderOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// A name our save gives its new file: ".", the file's name, ".saving-" and eight hex digits.
bool IsSavingName(const std::string& name, const std::string& fileName) {
    const std::string prefix = "." + fileName + SavingInfix;
    if (name.size() != prefix.size() + 8 || !name.starts_with(prefix)) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(name[i]))) {
            return false;
        }
    }
    return true;
}

// Replacing such a file would change what its owner meant to keep as it is. The super-user may
// write anything, so the permission bits count too.
bool WriteProtected(const fs::path& file, const struct stat& status) {
    return (::access(file.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS)) ||
           (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsReadOnly(const fs::path& file) {
    const fs::path target = FollowLinks(file);
    struct stat status {};
    return ::stat(target.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           WriteProtected(target, status);
}

void RemoveSaveLeftovers(const fs::path& file) {
    const fs::path target = FollowLinks(file);
    const std::string fileName = target.filename().string();
    std::error_code error;
    for (fs::directory_iterator entry(FolderOf(target), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (!IsSavingName(name, fileName) || !entry->is_regular_file(error) ||
            entry->is_symlink(error)) {
            continue;
        }
        const auto age = fs::file_time_type::clock::now() - entry->last_write_time(error);
        if (error || age < StrayAge) {
            continue;
        }
        const int fd =
            ::open(entry->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        // A save that still runs holds the lock; its file is not a leftover.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            ::unlink(entry->path().c_str());
        }
        ::close(fd);
    }
}

std::string ReplaceFile(const fs::path& file, mode_t mode,
                        const std::function<std::string(const fs::path&)>& write) {
    const fs::path target = FollowLinks(file);
    std::error_code error;
    if (fs::is_directory(target, error)) {
        return "it is a folder";
    }
    struct stat old {};
    const bool exists = ::stat(target.c_str(), &old) == 0;
    if (exists) {
        if (!S_ISREG(old.st_mode)) {
            return "it is not a file but a pipe or a device";
        }
        if (WriteProtected(target, old)) {
            return "it is read-only";
        }
    }
    try {
        const fs::path folder = FolderOf(target);
        RemoveSaveLeftovers(target);
        SideFile temp(folder, "." + target.filename().string() + SavingInfix, "", mode);
        // Held until the rename, so that no other save takes this file for a leftover.
        ::flock(temp.Fd(), LOCK_EX);
        if (exists) {
            // The new file keeps the old one's permissions (and, where allowed, its owner).
            if (::fchmod(temp.Fd(), old.st_mode & 07777) != 0) {
                return std::string("the new file cannot take the old one's permissions (") +
                       std::strerror(errno) + ")";
            }
            if (::geteuid() == 0) {
                [[maybe_unused]] const int ignored = ::fchown(temp.Fd(), old.st_uid, old.st_gid);
            }
        }
        if (std::string failed = write(temp.Path()); !failed.empty()) {
            return failed;
        }
        if (std::string failed = SyncFile(temp.Path()); !failed.empty()) {
            return failed;
        }
        if (::rename(temp.Path().c_str(), target.c_str()) != 0) {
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
