#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sonotime {

// Writes a file in full beside `file` and renames it over `file` only once it is complete and on
// the disk, so that a failure leaves the old file as it was and nothing of the new one. The file
// stays what it was: through a link the file it points to is written, the old file's permissions
// are kept, and a read-only file is refused ("it is read-only"). Leftovers of earlier saves that
// ended before they were done are removed first. `write`
// fills the file at the path it is given (it exists, empty, with `mode`) and returns an empty
// string or what failed. Returns an empty string, or what failed ("it is a folder", "the new file
// cannot take its place (Permission denied)").
std::string ReplaceFile(const std::filesystem::path& file, mode_t mode,
                        const std::function<std::string(const std::filesystem::path&)>& write);

// True when `file` (through its links) exists and may not be written: ReplaceFile refuses it.
bool IsReadOnly(const std::filesystem::path& file);

// Removes the new files that saves of `file` left behind when they ended before they were done:
// ours by their name, older than a minute, and locked by no save still running.
void RemoveSaveLeftovers(const std::filesystem::path& file);

}  // namespace sonotime
