/*
 * Keeps a graph and draws it with DrawRunsPlot at the widget's present size whenever it is
 * painted; SetGraph replaces the graph and asks for a repaint.
 */
#include "RunsGraphView.h"

#include <QPainter>

#include "QtDrawingSurface.h"

namespace sonotime {

RunsGraphView::RunsGraphView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("runsGraph"));
    setMinimumSize(240, 160);
}

void RunsGraphView::SetGraph(RunsGraph shown) {
    graph = std::move(shown);
    update();
}

void RunsGraphView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    QtDrawingSurface surface(painter);
    // False means that nothing was plotted; the hint then stands on the white ground, wrapped
    // within a margin of 8 pixels.
    if (!DrawRunsPlot(surface, Rect{0, 0, width(), height()}, DisplayStyle{}, graph)) {
        painter.setPen(Qt::darkGray);
        painter.drawText(rect().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                         QStringLiteral("No run has both a value and a result yet: enter each "
                                        "run's value of the varied quantity in the table."));
    }
}

}  // namespace sonotime
