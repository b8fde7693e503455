// One paint of the chart's worst case: a second of signal at 44100 values per second as one
// line series, grid on, size factor 1.2, into a full-HD image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <vector>

#include "Plot.h"
#include "QtDrawingSurface.h"

namespace {

// The 5 Hz sine swings by 0.6 and the ripple by 0.05, so the values stay within 0.65 of zero. The
// ripple turns 0.7 radians per value, a period of about nine values, which keeps the line
// zigzagging along the whole curve.
std::vector<double> Signal(int count) {
    std::vector<double> values(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const double t = k / 44100.0;
        values[static_cast<std::size_t>(k)] =
            0.6 * std::sin(2 * 3.14159265358979 * 5 * t) + 0.05 * std::sin(k * 0.7);
    }
    return values;
}

void RenderSignal(benchmark::State& state) {
    const std::vector<double> signal = Signal(44100);
    QImage image(1920, 1080, QImage::Format_RGB32);
    for (auto _ : state) {
        // The image is reused, so each pass wipes the last paint first; this fill is part of the
        // measured time.
        image.fill(Qt::white);
        QPainter painter(&image);
        sonotime::QtDrawingSurface surface(painter);
        sonotime::Plot plot(&surface, sonotime::Rect{0, 0, 1920, 1080});
        plot.AddSeriesEven(static_cast<std::int32_t>(signal.size()), 0, 1 / 44100.0, signal.data(),
                           sonotime::StyleLines, sonotime::Rgb(0, 0, 128));
        plot.EnableGrid();
        plot.SetSizeFactor(1.2);
        benchmark::DoNotOptimize(plot.Render());
        painter.end();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(RenderSignal)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

int main(int argc, char** argv) {
    // Set before the QGuiApplication exists, because its constructor picks the platform. A value
    // from the environment is kept; otherwise the benchmark runs without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
