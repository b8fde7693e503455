// Opening a document of eight runs of an hour each at 44100 Hz (1.7 GB; long_fixture makes it on
// the fly, or takes the one in $SONOTIME_LONG_FIXTURES, the folder scripts/measure-memory.sh
// --fixtures fills). Each run's sound is written into a folder of its own, as the window opens a
// document. Each figure is the time of DocumentFile::Open until it returns, or of the checks.
//
//  - WholeCheck: every run's sound decoded to the end at open (SoundCheck::Whole), as every open
//    in the window did before, and sonotime-cli's still does.
//  - HeaderCheck: SQLite's quick check and each sound's FLAC header alone at open
//    (SoundCheck::Header), as the window opens a document now.
//  - ChecksAfterOpen: the decoding of every run's sound to the end after a HeaderCheck open, on
//    the background thread the window gives it (SoundChecks), until the last answer.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "DocumentFile.h"
#include "SoundChecks.h"

namespace {

using namespace sonotime;
namespace fs = std::filesystem;

// A folder of the benchmark's own, removed when the program ends.
struct BenchFolder {
    fs::path path = fs::temp_directory_path() / ("sonotime-bench-open-" + std::to_string(getpid()));
    BenchFolder() { fs::create_directories(path / "sounds"); }
    ~BenchFolder() { fs::remove_all(path); }
};

const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

// The eight hours' document: the one given, or one made here by long_fixture.
fs::path EightHours() {
    static const fs::path document = [] {
        if (const char* given = std::getenv("SONOTIME_LONG_FIXTURES"); given != nullptr) {
            const fs::path kept = fs::path(given) / "8h.sonotime";
            if (fs::exists(kept)) {
                return kept;
            }
        }
        const fs::path wav = Folder().path / "1h.wav";
        const fs::path made = Folder().path / "8h.sonotime";
        const std::string fixture = LONG_FIXTURE;
        const std::string makeWav = "'" + fixture + "' wav '" + wav.string() + "' 3600";
        const std::string makeDocument =
            "'" + fixture + "' document '" + made.string() + "' '" + wav.string() + "' 8";
        if (std::system(makeWav.c_str()) != 0 || std::system(makeDocument.c_str()) != 0) {
            return fs::path();
        }
        fs::remove(wav);
        return made;
    }();
    return document;
}

void EmptySounds() {
    for (const auto& entry : fs::directory_iterator(Folder().path / "sounds")) {
        fs::remove(entry.path());
    }
}

void OpenOnce(benchmark::State& state, DocumentFile::SoundCheck check) {
    const fs::path document = EightHours();
    if (document.empty()) {
        state.SkipWithError("long_fixture could not make the document");
        return;
    }
    for (auto _ : state) {
        const auto opened = DocumentFile::Open(document, Folder().path / "sounds", check);
        state.PauseTiming();
        if (!opened.error.empty() || opened.runs.size() != 8) {
            state.SkipWithError(opened.error.c_str());
            break;
        }
        EmptySounds();
        state.ResumeTiming();
    }
    state.counters["MB"] = static_cast<double>(fs::file_size(document)) / 1e6;
}

void WholeCheck(benchmark::State& state) {
    OpenOnce(state, DocumentFile::SoundCheck::Whole);
}

void HeaderCheck(benchmark::State& state) {
    OpenOnce(state, DocumentFile::SoundCheck::Header);
}

void ChecksAfterOpen(benchmark::State& state) {
    const fs::path document = EightHours();
    if (document.empty()) {
        state.SkipWithError("long_fixture could not make the document");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        const auto opened = DocumentFile::Open(document, Folder().path / "sounds",
                                               DocumentFile::SoundCheck::Header);
        state.ResumeTiming();
        std::mutex mutex;
        std::condition_variable ended;
        std::size_t answers = 0;
        {
            SoundChecks checks;
            checks.OnChecked([&] {
                const std::lock_guard lock(mutex);
                ++answers;
                ended.notify_all();
            });
            for (const Run& run : opened.runs) {
                checks.Begin(run);
            }
            std::unique_lock lock(mutex);
            ended.wait(lock, [&] { return answers == opened.runs.size(); });
            lock.unlock();
            for (const auto& checked : checks.TakeChecked()) {
                if (!checked.problem.empty()) {
                    state.SkipWithError(checked.problem.c_str());
                }
            }
        }
        state.PauseTiming();
        EmptySounds();
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(WholeCheck)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(HeaderCheck)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(ChecksAfterOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

BENCHMARK_MAIN();
