// One full paint of the level-crossing display as the screen does it during a live run: a
// second of signal at 44100 values per second, 300 crossings in the tables, all three columns,
// by a full-HD window into its backing store; and the paint of the chart alone that a capture
// buffer between two crossings asks for. The gate of the first benchmarks passes every 100
// values, hundreds of crossings in the chart; the simulated pendulum of `--source demo`, measured
// past 300 crossings, gives the paints of a live demo run, a crossing or two in the chart.
// PaintChartOfHour: a finished run of an hour shown from its kept values (raw, 44100 a second)
// as the whole run, zoomed to a minute and to 20 ms (the values themselves);
// PaintChartOfHourOfTwoGates the same with two gates, gate B's passages marked.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPaintEvent>
#include <QWidget>
#include <cmath>
#include <vector>

#include "DetectorSettings.h"
#include "DisplayOutput.h"
#include "DisplayPainter.h"
#include "FastGate.h"
#include "GatePassages.h"
#include "MeasurementSession.h"
#include "ReducedValues.h"
#include "SimulatedGateFrames.h"

namespace {

using namespace sonotime;

// The view of each benchmark: 0 the level-crossing display with all columns (the goal's case),
// 1 with the time column only (no crossing plots), 2 the chart display, 3 the meter.
ViewState ViewOf(std::int64_t variant) {
    ViewState view;
    view.displayMode = variant == 2   ? DisplayMode::Chart
                       : variant == 3 ? DisplayMode::Meter
                                      : DisplayMode::LevelCrossing;
    view.showTimeInstants = true;
    view.showTimeDifferences = view.showObjectSpeed = variant == 0;
    return view;
}

// The view as the window has it: every paint goes through PaintDisplayOnWidget.
class ViewWidget : public QWidget {
  public:
    ViewWidget(DisplayPainter& painter, ViewState view) : painter(painter), view(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        PaintDisplayOnWidget(*this, event->rect(), painter, view);
        ++paints;
    }

  public:
    int paints = 0;

  private:
    DisplayPainter& painter;
    ViewState view;
};

// Shows the window at 1920 x 1080 and waits for its first paint: a running window has painted
// before, with its fonts and glyphs loaded.
void ShowFullHd(ViewWidget& window) {
    window.resize(1920, 1080);
    window.show();
    for (int i = 0; i < 1000 && window.paints == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

// A running measurement whose engine holds a full history and full crossing tables, and the
// view's painter on it.
struct FullMeasurement {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    DisplayPainter painter{engine, settings};

    FullMeasurement() {
        settings.running = true;
        FeedGate(engine);
    }
    bool Full() const {
        return engine.risingCount == MeasurementEngine::MaxCrossings && engine.fillCount == 44100;
    }
};

// The live demo's measurement: the simulated pendulum gate with the window's first settings,
// raw values at 44100 a second, measured for longer than 300 crossings take.
struct SimulatedGateMeasurement {
    MeasurementEngine engine{1000};
    AcquisitionSettings settings;
    DisplayPainter painter{engine, settings};

    SimulatedGateMeasurement() {
        engine.threshold = DetectorSettings::DefaultThreshold;
        engine.hysteresis = DetectorSettings::DefaultHysteresis;
        engine.distance = DetectorSettings::DefaultFlagLength;
        {
            MeasurementSession session(engine, settings);
            session.Start();
            constexpr std::int64_t Seconds = 250;
            ProduceSimulatedGate(
                settings, session.Run().framesPerBuffer, Seconds * settings.sampleRate,
                [&](std::span<const std::int16_t> buffer) { session.ProcessBuffer(buffer); });
        }
        // Running, as during the live run (the session stopped the run when it ended): the chart
        // alone is repainted between crossings.
        settings.running = true;
    }
};

// Paints the whole window again and again, as after a capture buffer that brought a crossing.
void PaintWhole(benchmark::State& state, DisplayPainter& painter, const ViewState& view) {
    ViewWidget window(painter, view);
    ShowFullHd(window);
    const int paintsBefore = window.paints;
    for (auto _ : state) {
        window.repaint();
    }
    if (paintsBefore == 0 || window.paints == paintsBefore) {
        state.SkipWithError("the window did not paint");
    }
}

// Paints the signal's chart alone again and again, as the window asks for it after a capture
// buffer between two crossings, once it has painted the whole level-crossing display with all
// columns.
void PaintChartAlone(benchmark::State& state, DisplayPainter& painter) {
    const ViewState view = ViewOf(0);
    ViewWidget window(painter, view);
    ShowFullHd(window);
    const Rect client{0, 0, 1920, 1080};
    const Rect chart = painter.AreaChangedByNewValues(view, client);
    if (window.paints == 0 || chart == client) {
        state.SkipWithError("the window did not paint the whole display first");
        return;
    }
    for (auto _ : state) {
        window.repaint(QRect(chart.left, chart.top, chart.Width(), chart.Height()));
    }
}

// A capture buffer of the live demo between two crossings.
void PaintChartOfSimulatedGate(benchmark::State& state) {
    SimulatedGateMeasurement measurement;
    // The tables hold 299 instants right after dropping their oldest one.
    if (measurement.engine.risingCount < MeasurementEngine::MaxCrossings - 1) {
        state.SkipWithError("the simulated gate's run did not fill the tables");
        return;
    }
    PaintChartAlone(state, measurement.painter);
}
BENCHMARK(PaintChartOfSimulatedGate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// A capture buffer of the live demo that brought a crossing.
void PaintDisplayOfSimulatedGate(benchmark::State& state) {
    SimulatedGateMeasurement measurement;
    PaintWhole(state, measurement.painter, ViewOf(0));
}
BENCHMARK(PaintDisplayOfSimulatedGate)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

void PaintDisplay(benchmark::State& state) {
    FullMeasurement measurement;
    if (!measurement.Full()) {
        state.SkipWithError("the engine is not full");
        return;
    }
    PaintWhole(state, measurement.painter, ViewOf(state.range(0)));
}

// A capture buffer between two crossings.
void PaintChartBetweenCrossings(benchmark::State& state) {
    FullMeasurement measurement;
    PaintChartAlone(state, measurement.painter);
}
BENCHMARK(PaintChartBetweenCrossings)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(PaintDisplay)
    ->ArgName("view")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// An hour of a gate's raw values at 44100 a second, blocked for 0.1 s of every second, with a
// little noise: made once, 318 MB of samples.
const ReducedValues& HourOfValues() {
    static const ReducedValues kept = [] {
        constexpr std::int64_t Rate = 44100;
        constexpr std::int64_t Seconds = 3600;
        ReducedValues values;
        values.Start(true, 1.0 / Rate, Rate * Seconds);
        std::vector<double> second(Rate);
        std::uint32_t noise = 1;
        for (std::int64_t s = 0; s < Seconds; ++s) {
            for (std::int64_t k = 0; k < Rate; ++k) {
                noise = noise * 1664525u + 1013904223u;
                const double level = k >= Rate / 2 && k < Rate / 2 + Rate / 10 ? 0.45 : 0.02;
                second[static_cast<std::size_t>(k)] =
                    level + 0.01 * ((noise >> 16) / 65536.0 - 0.5);
            }
            values.Append(second);
        }
        values.Finish();
        return values;
    }();
    return kept;
}

// Paints the hour's span the benchmark's argument names: the whole run (0), a minute from the
// middle (1) or 20 ms there (2).
void PaintSpanOfHour(benchmark::State& state, DisplayPainter& painter) {
    ViewState view = ViewOf(1);
    const std::int64_t variant = state.range(0);
    view.chartSpan = variant == 0 ? ChartSpan::WholeRun : ChartSpan::Range;
    view.chartStart = 1800.0;
    view.chartEnd = variant == 1 ? 1860.0 : 1800.02;
    PaintWhole(state, painter, view);
    const TimeSpan shown = painter.ChartShown().span;
    if (variant == 0 ? shown.end < 3599.0 : shown.start != view.chartStart) {
        state.SkipWithError("the chart did not show the span asked for");
    }
}

// The whole run (0), a minute in its middle (1) and 20 ms there (2), in the level-crossing
// display with the time column, the run's band and its marks.
void PaintChartOfHour(benchmark::State& state) {
    FullMeasurement measurement;
    measurement.settings.running = false;
    measurement.painter.SetRunValues(&HourOfValues(), nullptr);
    PaintSpanOfHour(state, measurement.painter);
}
BENCHMARK(PaintChartOfHour)
    ->ArgName("span")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

// The same spans of an hour's run with two gates: both gates' kept values (the hour's, for
// either), the gates table, and gate B's 3600 passages from the log marked wherever they fall
// inside the span, 7200 marks over the whole run.
void PaintChartOfHourOfTwoGates(benchmark::State& state) {
    FullMeasurement measurement;
    measurement.settings.running = false;
    MeasurementEngine engineB{1000};
    FeedGate(engineB);
    GatePassages passages;
    std::vector<double> entries;
    std::vector<double> exits;
    for (int s = 0; s < 3600; ++s) {
        entries.push_back(s + 0.5);
        exits.push_back(s + 0.6);
    }
    passages.Fill(entries, exits, entries, exits);
    measurement.painter.SetSecondGate(&engineB, &passages);
    measurement.painter.SetRunValues(&HourOfValues(), &HourOfValues());
    PaintSpanOfHour(state, measurement.painter);
}
BENCHMARK(PaintChartOfHourOfTwoGates)
    ->ArgName("span")
    ->DenseRange(0, 2)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
