#pragma once

#include <QScrollBar>
#include <optional>

#include "TableRows.h"

namespace sonotime {

// The level-crossing table's scroll bar, wheel and keys: the bar shows the rows the last paint
// laid out, the bar and the wheel say which row the table is to show first
// (TableRows::FollowNewest at its end, where it follows the newest), the keys which passage to
// choose.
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
    // The row to choose after `key` (the arrows, Page Up/Down, Home, End) when row `chosen` is
    // chosen (-1: none, and the keys begin at the rows shown), or nothing for another key or an
    // empty table.
    static std::optional<int> ChosenRowForKey(int key, int chosen, const TableRows& shown);
    // The first row to show after the wheel turned by `angleDelta` (120 a notch).
    static int FirstRowForWheel(int angleDelta, const TableRows& shown);

  Q_SIGNALS:
    // The user moved the bar: the table is to show `first` on.
    void scrolledTo(int first);
};

}  // namespace sonotime
