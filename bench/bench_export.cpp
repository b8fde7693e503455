// Export of a one-hour run with a passage a second (3600 rows) to a CSV file and to a workbook,
// each written beside its place and renamed. Goal: <= 0.5 s. Then a lesson's five such runs
// that vary a quantity, with their results over runs and its fit after the runs' tables.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "Run.h"
#include "RunExport.h"
#include "RunWorkbook.h"

namespace {

namespace fs = std::filesystem;

sonotime::Run HourRun() {
    sonotime::Run run;
    run.number = 1;
    run.lengthFrames = 3600LL * 44100;
    for (int i = 0; i < 3600; ++i) {
        const double entry = 0.5 + i + 1e-4 * (i % 7);
        run.tables.entryTimes.push_back(entry);
        run.tables.exitTimes.push_back(entry + 0.011);
        run.tables.speeds.push_back(0.022 / 0.011);
        if (i > 0) {
            run.tables.intervals.push_back(entry - run.tables.entryTimes[i - 1]);
        }
    }
    return run;
}

void ExportRuns(benchmark::State& state, std::span<const sonotime::Run> runs,
                sonotime::ExportFormat format, const sonotime::ResultsOverRuns* overRuns) {
    const fs::path folder =
        fs::temp_directory_path() / ("sonotime-bench-export-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path file = folder / ("hour" + std::string(sonotime::ExportFormatExtension(format)));
    for (auto _ : state) {
        const std::string error = sonotime::ExportRuns(file, runs, format, overRuns);
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
    }
    fs::remove_all(folder);
}

void ExportHourRun(benchmark::State& state, sonotime::ExportFormat format) {
    const sonotime::Run run = HourRun();
    ExportRuns(state, std::span(&run, 1), format, nullptr);
}

void ExportLessonOverRuns(benchmark::State& state, sonotime::ExportFormat format) {
    std::vector<sonotime::Run> runs;
    for (int i = 0; i < 5; ++i) {
        sonotime::Run run = HourRun();
        run.number = i + 1;
        run.variedValue = sonotime::Measured{0.2 * (i + 1), 0.001};
        runs.push_back(std::move(run));
    }
    const sonotime::ResultsOverRuns overRuns{sonotime::VariedQuantity{"L", "m"},
                                             sonotime::RunsLaw::Line};
    ExportRuns(state, runs, format, &overRuns);
}

BENCHMARK_CAPTURE(ExportHourRun, Csv, sonotime::ExportFormat::Csv)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportHourRun, Xlsx, sonotime::ExportFormat::Xlsx)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportLessonOverRuns, Csv, sonotime::ExportFormat::Csv)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
