#pragma once

#include <QScrollBar>
#include <optional>

#include "TableRows.h"

namespace sonotime {

// The level-crossing table's scroll bar and keys: the bar shows the rows the last paint laid
// out, and the bar, the wheel and the keys say which row the table is to show first
// (TableRows::FollowNewest at its end, where it follows the newest).
class TableScroll : public QScrollBar {
    Q_OBJECT

  public:
    explicit TableScroll(QWidget* parent);

    // Shows `rows` as the last paint laid them out, along the right edge of the parent, while
    // `wanted`. True when it appeared or went: the display then takes another width.
    bool Sync(const TableRows& rows, bool wanted);
    // Keeps to the parent's right edge as it is now.
    void FollowParent();
    // What of `area` the display takes: all of it, or all but the bar while it shows.
    QRect DisplayPartOf(QRect area) const;
    // The first row to show after moving `rows` from `shown` (negative: towards the first
    // passage); past the last page the table follows the newest.
    static int FirstRowAfter(const TableRows& shown, int rows);
    // The first row to show after `key` (Page Up/Down, the arrows, Home, End), or nothing for
    // a key that does not scroll.
    static std::optional<int> FirstRowForKey(int key, const TableRows& shown);
    // The first row to show after the wheel turned by `angleDelta` (120 a notch).
    static int FirstRowForWheel(int angleDelta, const TableRows& shown);

  Q_SIGNALS:
    // The user moved the bar: the table is to show `first` on.
    void scrolledTo(int first);
};

}  // namespace sonotime
