#pragma once

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>

namespace sonotime {

// Writes a file in full beside `file` and renames it over `file` only once it is complete and on
// the disk, so that a failure leaves the old file as it was and nothing of the new one. `write`
// fills the file at the path it is given (it exists, empty, with `mode`) and returns an empty
// string or what failed. Returns an empty string, or what failed ("it is a folder", "the new file
// cannot take its place (Permission denied)").
std::string ReplaceFile(const std::filesystem::path& file, mode_t mode,
                        const std::function<std::string(const std::filesystem::path&)>& write);

}  // namespace sonotime
