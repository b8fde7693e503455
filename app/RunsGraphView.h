#pragma once

#include <QWidget>

#include "DrawRunsPlot.h"

namespace sonotime {

// The graph of the runs' results against the varied quantity with the law fitted, drawn as it
// prints; without a run to draw, a line that says what the graph waits for.
class RunsGraphView : public QWidget {
    Q_OBJECT

  public:
    explicit RunsGraphView(QWidget* parent = nullptr);

    void SetGraph(RunsGraph shown);
    const RunsGraph& Graph() const { return graph; }
    QSize sizeHint() const override { return {420, 300}; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    RunsGraph graph;
};

}  // namespace sonotime
