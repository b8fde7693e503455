#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonotime {

// The passages a run's results and fits leave out (a bumped flag, a hand in the beam), by their
// numbers in the tables' N column, from 0; with two gates the rows of the gates table. They stay
// in the tables. Kept in ascending order, each once.
class LeftOutPassages {
  public:
    bool Contains(int passage) const;
    // Leaves the passage out, or takes it back in.
    void Set(int passage, bool out);
    bool Empty() const { return passages.empty(); }
    std::span<const int> Numbers() const { return passages; }

    // "3,7,12", as the command line takes them and the document keeps them; empty for none.
    std::string Text() const;
    // Passage numbers from 0 separated by commas, in any order; nothing when the text is not
    // such a list. An empty text is no passage.
    static std::optional<LeftOutPassages> Read(std::string_view text);

    bool operator==(const LeftOutPassages&) const = default;

  private:
    std::vector<int> passages;
};

}  // namespace sonotime
