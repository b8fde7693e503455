/*
 * Places the table's scroll bar and works out which row to show or choose after a wheel turn or
 * key. The bar takes its range and position from the last painted layout, and reports only moves
 * that do not come from that update. The row calculations are static and change nothing; the
 * caller applies their result.
 */
#include "TableScroll.h"

#include <QSignalBlocker>
#include <algorithm>

namespace sonotime {
namespace {

// Rows a notch of the mouse wheel moves the table.
constexpr int RowsPerWheelNotch = 3;

}  // namespace

TableScroll::TableScroll(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("tableScroll"));
    setToolTip(
        QStringLiteral("Scroll through every passage; at the end the table "
                       "follows the newest"));
    hide();
    connect(this, &QScrollBar::valueChanged, this, [this](int value) {
        Q_EMIT scrolledTo(value >= maximum() ? TableRows::FollowNewest : value);
    });
}

bool TableScroll::Sync(const TableRows& rows, bool wanted) {
    const bool needed = wanted && rows.total > rows.fitting;
    {
        // Without this, setting the range or value would look like a move by the user and scroll
        // the table again.
        const QSignalBlocker quiet(this);
        setRange(0, std::max(rows.total - rows.fitting, 0));
        setPageStep(std::max(rows.fitting, 1));
        setValue(rows.first);
    }
    // The two differ exactly when the bar is already as needed: shown and needed, or hidden and
    // not needed.
    if (needed != isHidden()) {
        return false;
    }
    // The width must be set first, because FollowParent places the bar by it.
    resize(sizeHint().width(), height());
    FollowParent();
    setVisible(needed);
    return true;
}

void TableScroll::FollowParent() {
    setGeometry(parentWidget()->width() - width(), 0, width(), parentWidget()->height());
}

QRect TableScroll::DisplayPartOf(QRect area) const {
    if (!isHidden()) {
        area.setRight(area.right() - width());
    }
    return area;
}

// A notch up (120) from row 10 gives row 7.
int TableScroll::FirstRowForWheel(int angleDelta, const TableRows& shown) {
    return FirstRowAfter(shown, -(angleDelta / 120) * RowsPerWheelNotch);
}

// With 100 rows and 20 fitting, a target of 80 or more follows the newest.
int TableScroll::FirstRowAfter(const TableRows& shown, int rows) {
    const int target = shown.first + rows;
    return target >= shown.total - shown.fitting ? TableRows::FollowNewest : std::max(target, 0);
}

std::optional<int> TableScroll::ChosenRowForKey(int key, int chosen, const TableRows& shown) {
    if (shown.total <= 0) {
        return std::nullopt;
    }
    // One row less than fits, so a page step keeps a row in common.
    const int page = std::max(shown.fitting - 1, 1);
    const int lastShown = shown.first + std::max(shown.count, 1) - 1;
    // Without a choice the keys begin at the rows in sight.
    const int from = chosen >= 0 ? std::min(chosen, shown.total - 1) : -1;
    int row = 0;
    switch (key) {
        case Qt::Key_Up:
            row = from >= 0 ? from - 1 : lastShown;
            break;
        case Qt::Key_Down:
            row = from >= 0 ? from + 1 : shown.first;
            break;
        case Qt::Key_PageUp:
            row = from >= 0 ? from - page : shown.first;
            break;
        case Qt::Key_PageDown:
            row = from >= 0 ? from + page : lastShown;
            break;
        case Qt::Key_Home:
            row = 0;
            break;
        case Qt::Key_End:
            row = shown.total - 1;
            break;
        default:
            return std::nullopt;
    }
    return std::clamp(row, 0, shown.total - 1);
}

}  // namespace sonotime
