#pragma once

#include <algorithm>
#include <cstdint>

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
    // Where the rows shown were drawn, in the surface's units: the first one's top, each one's
    // height, and their left and right edges. A table drawn without rows has a height of 0.
    std::int32_t left = 0;
    std::int32_t right = 0;
    std::int32_t top = 0;
    std::int32_t rowHeight = 0;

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
    // The row drawn at (x, y), or -1 when no row is there.
    int RowAt(std::int32_t x, std::int32_t y) const {
        if (rowHeight <= 0 || x < left || x >= right || y < top) {
            return -1;
        }
        const int shownRow = (y - top) / rowHeight;
        return shownRow < count ? first + shownRow : -1;
    }
    // The first row to show so that `row` is shown, the table moving as little as it can.
    int FirstShowing(int row) const {
        if (row < first) {
            return row;
        }
        return row >= first + fitting ? row - fitting + 1 : first;
    }
};

}  // namespace sonotime
