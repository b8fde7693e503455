#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace sonotime {

// A file made in `folder` under a name of its own (`prefix`, a random part, `extension`),
// removed again unless kept. A file that cannot be made throws a DocumentFailure.
class SideFile {
  public:
    SideFile(const std::filesystem::path& folder, const std::string& prefix,
             const std::string& extension, mode_t mode);
    ~SideFile();
    SideFile(const SideFile&) = delete;
    SideFile& operator=(const SideFile&) = delete;

    int Fd() const { return fd; }
    const std::filesystem::path& Path() const { return path; }
    void CloseFd();
    // The file stays when this goes (it was renamed, or handed over).
    void Keep() { path.clear(); }
    // The file goes now, its descriptor stays usable.
    void Unlink();

  private:
    std::filesystem::path path;
    int fd = -1;
};

}  // namespace sonotime
