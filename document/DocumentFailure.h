#pragma once

#include <string>

namespace sonotime {

// What went wrong inside a save or an open of a document, as the sentence's reason ("run 2:
// its sound is missing"); never leaves the document layer, where it becomes an error value.
struct DocumentFailure {
    std::string reason;
};

}  // namespace sonotime
