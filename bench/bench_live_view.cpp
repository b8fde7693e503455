// The live view's costs: what the window's thread spends on each new state of the page (the
// rows' JSON, the picture as SVG), and what the server's thread spends handing one state to a
// hundred viewers over the loopback address.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTcpSocket>
#include <QThread>
#include <cmath>
#include <memory>
#include <vector>

#include "CrossingSnapshot.h"
#include "DisplaySnapshot.h"
#include "DrawChart.h"
#include "DrawingFiles.h"
#include "FastGate.h"
#include "LiveViewServer.h"
#include "LiveViewState.h"
#include "MeasurementEngine.h"

namespace {

using namespace sonotime;

// The page's state of 300 passages with the results of the experiment.
void StateOf300Passages(benchmark::State& state) {
    MeasurementEngine engine(1000);
    FeedGate(engine);
    const CrossingSnapshot rows = CrossingSnapshot::Of(engine);
    for (auto _ : state) {
        const ExperimentResults results = ExperimentResults::Of(
            CrossingTables::From(rows), ExperimentSetup{}, LeftOutPassages{}, nullptr);
        const LiveViewRun run{"Run 3", true, &rows, &results, 1, 0, false};
        benchmark::DoNotOptimize(LiveViewStateJson(run));
    }
}
BENCHMARK(StateOf300Passages)->Unit(benchmark::kMicrosecond);

// The page's picture: the level-crossing chart and its plots as SVG.
void PictureOf300Passages(benchmark::State& state) {
    MeasurementEngine engine(1000);
    FeedGate(engine);
    AcquisitionSettings settings;
    ViewState view;
    view.displayMode = DisplayMode::LevelCrossing;
    view.showTimeDifferences = view.showObjectSpeed = true;
    DisplaySnapshot display;
    CrossingPlotPoints points;
    QByteArray picture;
    for (auto _ : state) {
        display.Take(engine, settings, view);
        const DisplayStyle style{EdgeForm::Flat, false, true};
        picture = PaintSvg(QSize(960, 540), White, [&](DrawingSurface& surface, const Rect& area) {
            DrawChart(surface, area, style, view, display, points);
        });
        benchmark::DoNotOptimize(picture);
    }
    // What each viewer fetches of every new picture.
    state.counters["svg_bytes"] = static_cast<double>(picture.size());
}
BENCHMARK(PictureOf300Passages)->Unit(benchmark::kMillisecond);

// One state of 300 passages handed to 100 viewers that read it, until the last has it all.
void BroadcastTo100Viewers(benchmark::State& state) {
    LiveViewServer server(LiveViewPage{"", "", ""});
    if (!server.Start(QHostAddress::LocalHost, 0).isEmpty()) {
        state.SkipWithError("the server cannot listen");
        return;
    }
    std::vector<std::unique_ptr<QTcpSocket>> viewers;
    for (int i = 0; i < 100; ++i) {
        viewers.push_back(std::make_unique<QTcpSocket>());
        viewers.back()->connectToHost(QHostAddress::LocalHost, server.Port());
        viewers.back()->waitForConnected(3000);
        viewers.back()->write("GET /events?token=" + server.Token().toLatin1() +
                              " HTTP/1.1\r\n\r\n");
        viewers.back()->waitForBytesWritten(3000);
    }
    while (server.Viewers() < 100) {
        QThread::msleep(1);
    }
    for (auto& viewer : viewers) {
        viewer->waitForReadyRead(1000);
        viewer->readAll();
    }
    MeasurementEngine engine(1000);
    FeedGate(engine);
    const CrossingSnapshot rows = CrossingSnapshot::Of(engine);
    const LiveViewRun run{"Run 3", true, &rows, nullptr, 1, 0, false};
    const QByteArray json = QByteArray::fromStdString(LiveViewStateJson(run));
    std::int64_t serial = 0;
    for (auto _ : state) {
        // Every state differs in its end, so that a viewer knows it has the whole of it.
        const QByteArray mark = "," + QByteArray::number(++serial) + "}";
        server.Publish(LiveViewContent{json.chopped(1) + mark, {}, {}, {}, {}, {}});
        for (auto& viewer : viewers) {
            QByteArray got;
            while (!got.endsWith(mark + "\n\n")) {
                if (viewer->bytesAvailable() == 0 && !viewer->waitForReadyRead(2000)) {
                    state.SkipWithError("a viewer did not get the state");
                    return;
                }
                got += viewer->readAll();
            }
        }
    }
    state.SetBytesProcessed(state.iterations() * 100 * (json.size() + 16));
}
BENCHMARK(BroadcastTo100Viewers)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
