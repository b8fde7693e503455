// Every table in every format, compared byte for byte with the texts kept in golden/. Run with
// SONOTIME_WRITE_GOLDEN=1 to write the files anew from the current code (then read the diff).
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

#include "MeasurementEngine.h"
#include "TableText.h"

namespace sonotime {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// A wrapped history ring and a capture at a sound card's rate, and crossing tables written
// directly: times past 100 s, values that need an exponent, a passage without a speed and a last
// passage whose object is still in the beam.
void Fill(MeasurementEngine& engine, bool lastPassageInBeam) {
    engine.SetCapacity(8);
    engine.threshold = 0.1;
    engine.hysteresis = 0.01;
    engine.SetSamplePeriod(1.0 / 44100);
    for (double v : {99.0, -99.0, 0.0, 0.05, 0.5, -0.25, 1e-7, 0.123456789, -350000.0, 1.0, 0.0,
                     0.75, 2.5e-12}) {
        engine.AddValue(v);
    }
    const double entries[] = {0.5, 1.25, 99.99995, 100.123456, 611.56774};
    const double speeds[] = {4.4, NaN, 0.0123456789, 1234567.0, 2.75};
    engine.risingCount = 5;
    engine.fallingCount = lastPassageInBeam ? 4 : 5;
    for (int i = 0; i < engine.risingCount; ++i) {
        engine.risingTimes[i] = entries[i];
        engine.risingIntervals[i] = i + 1 < engine.risingCount ? entries[i + 1] - entries[i] : 0.0;
        engine.fallingTimes[i] = entries[i] + 0.005;
        engine.speeds[i] = speeds[i];
    }
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Compare(const std::string& name, const std::string& text) {
    const std::string path = std::string(SONOTIME_GOLDEN_DIR) + "/" + name;
    if (std::getenv("SONOTIME_WRITE_GOLDEN") != nullptr) {
        std::ofstream(path, std::ios::binary) << text;
        return;
    }
    EXPECT_EQ(text, ReadFile(path)) << "golden/" << name;
}

struct Layout {
    ExportLayout layout;
    const char* name;
};
constexpr Layout Layouts[] = {{ExportLayout::CrossingTable, "crossing"},
                              {ExportLayout::History, "history"},
                              {ExportLayout::TriggeredCapture, "capture"},
                              {ExportLayout::Mean, "mean"}};

TEST(TableGoldenTest, EveryTableInEveryFormatIsWrittenAsBefore) {
    for (const bool inBeam : {true, false}) {
        MeasurementEngine engine(8);
        Fill(engine, inBeam);
        for (const Layout& l : Layouts) {
            if (!inBeam && l.layout != ExportLayout::CrossingTable) {
                continue;
            }
            const std::string name = std::string(l.name) + (inBeam ? "" : "-all-exits");
            Compare(name + ".tsv", BuildTableText(engine, l.layout, TableFormat::Tsv));
            Compare(name + ".csv", BuildTableText(engine, l.layout, TableFormat::Csv));
            Compare(name + ".semicolon.csv",
                    BuildTableText(engine, l.layout, TableFormat::CsvSemicolon));
            Compare(name + ".clipboard.txt", BuildClipboardText(engine, l.layout, '.'));
            Compare(name + ".clipboard-comma.txt", BuildClipboardText(engine, l.layout, ','));
        }
    }
}

TEST(TableGoldenTest, FrequenciesAreTitledInHertz) {
    MeasurementEngine engine(8);
    Fill(engine, true);
    Compare("history-hz.csv",
            BuildTableText(engine, ExportLayout::History, TableFormat::Csv, true));
    Compare("mean-hz.semicolon.csv",
            BuildTableText(engine, ExportLayout::Mean, TableFormat::CsvSemicolon, true));
}

}  // namespace
}  // namespace sonotime
