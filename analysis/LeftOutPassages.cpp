/*
 * Keeps a set of passage numbers as a sorted vector and converts it to and from comma-separated
 * text. Contains searches by halving, which works only because Set inserts each number at its
 * sorted place. Read adds its numbers through Set, so "7,3,7" becomes 3,7.
 */
#include "LeftOutPassages.h"

#include <algorithm>
#include <charconv>

namespace sonotime {

bool LeftOutPassages::Contains(int passage) const {
    return std::binary_search(passages.begin(), passages.end(), passage);
}

void LeftOutPassages::Set(int passage, bool out) {
    const auto place = std::lower_bound(passages.begin(), passages.end(), passage);
    const bool present = place != passages.end() && *place == passage;
    if (out && !present) {
        passages.insert(place, passage);
    } else if (!out && present) {
        passages.erase(place);
    }
}

std::string LeftOutPassages::Text() const {
    std::string text;
    for (const int passage : passages) {
        text += (text.empty() ? "" : ",") + std::to_string(passage);
    }
    return text;
}

std::optional<LeftOutPassages> LeftOutPassages::Read(std::string_view text) {
    LeftOutPassages read;
    if (text.empty()) {
        return read;
    }
    std::size_t start = 0;
    // The test is <= so that a trailing comma gives one more, empty item, which is then refused:
    // "3," has size 2 and start reaches 2.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(',', start), text.size());
        int passage = -1;
        const char* first = text.data() + start;
        const char* last = text.data() + end;
        const auto [stop, error] = std::from_chars(first, last, passage);
        // A number too large for int sets error; stop != last refuses leftovers such as "3x".
        if (first == last || error != std::errc() || stop != last || passage < 0) {
            return std::nullopt;
        }
        read.Set(passage, true);
        start = end + 1;
    }
    return read;
}

}  // namespace sonotime
