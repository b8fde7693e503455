#pragma once

#include <algorithm>

namespace sonotime {

// Which rows of a table a display shows: `count` rows from `first`, out of `total`, when `fitting`
// rows fit. The view scrolls by asking for another first row; the last paint's layout tells it
// how far a page goes.
struct TableRows {
    // The table follows its newest rows as they come.
    static constexpr int FollowNewest = -1;

    int total = 0;
    int fitting = 0;
    int first = 0;
    int count = 0;

    // The rows shown from `wantedFirst` (FollowNewest: the newest that fit), kept inside the table
    // so that its last page is full.
    static TableRows Shown(int total, int fitting, int wantedFirst) {
        TableRows rows;
        rows.total = std::max(total, 0);
        rows.fitting = std::max(fitting, 0);
        const int lastFirst = std::max(rows.total - rows.fitting, 0);
        rows.first =
            wantedFirst == FollowNewest ? lastFirst : std::clamp(wantedFirst, 0, lastFirst);
        rows.count = std::min(rows.fitting, rows.total - rows.first);
        return rows;
    }
    // Whether the newest row is shown.
    bool ShowsNewest() const { return first + count >= total; }
};

}  // namespace sonotime
