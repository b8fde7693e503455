#pragma once

#include "DrawingSurface.h"

namespace sonotime {

// How a table marks a row while it is drawn: the chosen passage's row on a light background, a
// passage left out of the results struck through in red, which a page in black and white still
// shows. Made before the row's texts, which then lie on the background; gone after them, when
// the line goes through them.
class MarkedRow {
  public:
    static constexpr Color ChosenBackground = Rgb(190, 215, 255);
    static constexpr Color LeftOut = Rgb(200, 0, 0);

    MarkedRow(DrawingSurface& surface, const Rect& row, bool chosen, bool leftOut)
        : surface(surface), row(row), chosen(chosen), leftOut(leftOut) {
        if (chosen) {
            surface.FillSolidRect(row, ChosenBackground);
            background = surface.SetBkColor(ChosenBackground);
        }
    }
    ~MarkedRow() {
        if (chosen) {
            surface.SetBkColor(background);
        }
        if (!leftOut) {
            return;
        }
        const Pen previous = surface.SelectPen(Pen{PenSolid, 2, LeftOut});
        const std::int32_t middle = (row.top + row.bottom) / 2;
        surface.MoveTo(row.left + 2, middle);
        surface.LineTo(row.right - 2, middle);
        surface.SelectPen(previous);
    }
    MarkedRow(const MarkedRow&) = delete;
    MarkedRow& operator=(const MarkedRow&) = delete;

  private:
    DrawingSurface& surface;
    Rect row;
    bool chosen;
    bool leftOut;
    Color background = White;
};

}  // namespace sonotime
