#pragma once

#include <filesystem>
#include <string>

namespace sonotime::DocumentFile {

// What a file holds, told by its content and not by its name, so that a program can open a
// recording as well as a document. `Document` is an SQLite file, which Open may still refuse.
enum class FileKind { Unreadable, Folder, EmptyDocument, Document, Recording, Other };
FileKind Classify(const std::filesystem::path& file);
// As Classify; for an unreadable file, `reason` says why.
FileKind Examine(const std::filesystem::path& file, std::string& reason);

}  // namespace sonotime::DocumentFile
