// Runs exported to a file: the text tables and the workbook read back, and the failures that must
// leave the old file whole.
#include "RunExport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
// GCC 12 warns of an uninitialised std::function inside std::regex at -O1 (a known false
// alarm of its own headers); the regex is only read here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <regex>
#include <set>
#include <sstream>
#include <tuple>

#include "../CommandOutput.h"
#include "CrossingTables.h"
#include "EngineFixture.h"
#include "Run.h"
#include "RunWorkbook.h"
#include "TableText.h"

namespace sonotime {
namespace {

namespace fs = std::filesystem;

std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// One part of an .xlsx file (a zip) as text.
std::string ZipPart(const fs::path& file, const std::string& part) {
    return testing::CommandOutput("unzip -p '" + file.string() + "' " + part);
}

// A sheet's cells by reference ("B2"): a number's stored digits, or "'" and a text.
std::map<std::string, std::string> SheetCells(const fs::path& file, int sheet) {
    std::vector<std::string> strings;
    const std::string shared = ZipPart(file, "xl/sharedStrings.xml");
    const std::regex stringItem("<si><t[^>]*>([^<]*)</t></si>");
    for (std::sregex_iterator it(shared.begin(), shared.end(), stringItem), end; it != end; ++it) {
        strings.push_back((*it)[1]);
    }
    std::map<std::string, std::string> cells;
    const std::string xml = ZipPart(file, "xl/worksheets/sheet" + std::to_string(sheet) + ".xml");
    const std::regex cell(R"re(<c r="([A-Z]+[0-9]+)"([^>]*)><v>([^<]*)</v></c>)re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), cell), end; it != end; ++it) {
        const std::string value = (*it)[3];
        const bool isText = std::string((*it)[2]).find(R"( t="s")") != std::string::npos;
        cells[(*it)[1]] = isText ? "'" + strings.at(std::stoul(value)) : value;
    }
    return cells;
}

class RunExportTest : public EngineFixture {
  protected:
    void SetUp() override {
        EngineFixture::SetUp();
        folder = fs::temp_directory_path() / ("sonotime-export-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        FeedAfterReset({Low});
        for (int i = 0; i < 5; ++i) {
            Passage(5 + i, 15);
        }
        Repeat(High, 2);  // the newest passage has not ended
        one.number = 1;
        one.settings.sampleRate = 44100;
        one.lengthFrames = 44100 * 2;
        one.settings.flagLength = engine.distance;
        one.tables = CrossingTables::ReadFrom(engine);
        two.number = 3;
        two.settings.twoGates = true;
        two.settings.gateDistance = 0.5;
        two.settings.flagLength = 0.02;
        two.tables.entryTimes = {1.0, 3.0};
        two.tables.exitTimes = {1.01, 3.01};
        two.tablesB.entryTimes = {1.5, 3.4};
        two.tablesB.exitTimes = {1.505, 3.405};
    }
    void TearDown() override { fs::remove_all(folder); }

    fs::path folder;
    sonotime::Run one;
    sonotime::Run two;
};

// A run's CSV is the table the engine's own export writes, to the microsecond, then after an
// empty row the run's results under their own header; several runs are each headed by their
// name.
TEST_F(RunExportTest, TheCsvOfARunIsTheEnginesCsvTableAndItsResults) {
    const fs::path file = folder / "run.csv";
    ASSERT_EQ(ExportRuns(file, std::span(&one, 1), ExportFormat::Csv), "");
    const std::string table = BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv);
    ASSERT_EQ(Bytes(file).rfind(table + "\nquantity,unit,value,uncertainty,N,", 0), 0)
        << Bytes(file);
    EXPECT_NE(Bytes(file).find("\n0,0.000500,0.020000,"), std::string::npos) << Bytes(file);
    // The mean interval of the five whole ones, 20 to 24 ms; the speed is the table's.
    EXPECT_NE(Bytes(file).find("\ninterval,s,0.022,0.0007071,5,"), std::string::npos)
        << Bytes(file);
    EXPECT_NE(Bytes(file).find("\nspeed,m/s,3.2"), std::string::npos) << Bytes(file);

    const std::vector<sonotime::Run> both{one, two};
    ASSERT_EQ(ExportRuns(file, both, ExportFormat::CsvSemicolon), "");
    const std::string text = Bytes(file);
    EXPECT_EQ(text.rfind("Run 1\nN;t (s);dt (s);v (m/s)\n0;0,000500;0,020000;", 0), 0) << text;
    EXPECT_NE(text.find("\n\nRun 3\nN;tA (s);tB (s);tAB (s);"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\nquantity;unit;value;"), std::string::npos) << text;
    EXPECT_NE(text.find("\n0;1,000000;1,500000;0,500000;2;4;1;"), std::string::npos) << text;
}

TEST_F(RunExportTest, TheWorkbookHoldsTheRunsAndEachRunsTableAsNumbers) {
    const fs::path file = folder / "lesson.xlsx";
    const std::vector<sonotime::Run> both{one, two};
    ASSERT_EQ(ExportRuns(file, both, ExportFormat::Xlsx), "");

    const std::string workbook = ZipPart(file, "xl/workbook.xml");
    EXPECT_NE(workbook.find(R"(<sheet name="Runs" sheetId="1")"), std::string::npos) << workbook;
    EXPECT_NE(workbook.find(R"(<sheet name="Run 1" sheetId="2")"), std::string::npos);
    EXPECT_NE(workbook.find(R"(<sheet name="Run 3" sheetId="3")"), std::string::npos);

    const auto runs = SheetCells(file, 1);
    EXPECT_EQ(runs.at("A1"), "'run");
    EXPECT_EQ(runs.at("A2"), "1");
    EXPECT_EQ(runs.at("C2"), "2");  // length (s)
    EXPECT_EQ(runs.at("Q3"), "2");  // gates
    EXPECT_EQ(runs.at("R3"), "0.5");
    EXPECT_EQ(runs.count("R2"), 0u);  // no gate distance with one gate

    // Every cell of the crossing table, read back, is the CSV's cell: the same numbers.
    const auto cells = SheetCells(file, 2);
    std::istringstream csv(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv));
    std::string line;
    int row = 0;
    while (std::getline(csv, line)) {
        ++row;
        std::istringstream fields(line + ",");
        std::string field;
        for (char column = 'A'; std::getline(fields, field, ','); ++column) {
            const std::string ref = column + std::to_string(row);
            SCOPED_TRACE(ref);
            if (field.empty()) {
                EXPECT_EQ(cells.count(ref), 0u);
            } else if (row == 1) {
                EXPECT_EQ(cells.at(ref), "'" + field);
            } else {
                char shown[64];
                const double stored = std::stod(cells.at(ref));
                if (column == 'B' || column == 'C') {
                    std::snprintf(shown, sizeof shown, "%.6f", stored);
                } else {
                    std::snprintf(shown, sizeof shown, "%g", stored);
                }
                EXPECT_EQ(shown, field);
            }
        }
    }
    EXPECT_EQ(row, 7);  // the title and six passages

    const auto gates = SheetCells(file, 3);
    EXPECT_EQ(gates.at("B1"), "'tA (s)");
    EXPECT_EQ(gates.at("D2"), "0.5");
    EXPECT_EQ(gates.at("I2"), "'A to B");
}

// Three runs of the varied quantity h at 1, 2 and 3 m whose speeds are 1, 2 and 3 times the
// first's; the third is left out of the graph.
std::vector<sonotime::Run> RunsOverHeights(const sonotime::Run& one) {
    std::vector<sonotime::Run> runs;
    for (int i = 0; i < 3; ++i) {
        sonotime::Run run = one;
        run.number = i + 1;
        run.settings.flagLength = 0.02 * (i + 1);
        run.variedValue = Measured{1.0 + i, 0.0};
        runs.push_back(run);
    }
    runs[2].leftOutOfGraph = true;
    return runs;
}

// With a varied quantity, the sheet after "Runs" holds each run's value and result as numbers,
// then the law fitted: speeds that grow as the value does give the line's slope.
TEST_F(RunExportTest, TheWorkbookHoldsTheResultsOverRunsAndTheFit) {
    const std::vector<sonotime::Run> runs = RunsOverHeights(one);
    const fs::path file = folder / "over runs.xlsx";
    const ResultsOverRuns overRuns{VariedQuantity{"h", "m"}, RunsLaw::Line};
    ASSERT_EQ(ExportRuns(file, runs, ExportFormat::Xlsx, &overRuns), "");

    const std::string workbook = ZipPart(file, "xl/workbook.xml");
    EXPECT_NE(workbook.find(R"(<sheet name="Results over runs" sheetId="2")"), std::string::npos)
        << workbook;
    const auto cells = SheetCells(file, 2);
    EXPECT_EQ(cells.at("A1"), "'run");
    EXPECT_EQ(cells.at("B2"), "'h [m]");
    EXPECT_EQ(cells.at("C3"), "2");  // run 2's value, a number
    const double first = std::stod(cells.at("E2"));
    EXPECT_NEAR(std::stod(cells.at("E3")), 2 * first, 1e-9 * first);
    EXPECT_EQ(cells.at("I4"), "'left out");
    // After an empty row, the fit: its slope is the first run's speed a metre.
    EXPECT_EQ(cells.at("A6"), "'law");
    EXPECT_EQ(cells.at("B7"), "'slope");
    EXPECT_NEAR(std::stod(cells.at("C7")), first, 1e-6 * first);
}

// A CSV or tab-separated file holds, after the runs' tables, the workbook's sheet of results over
// runs cell for cell (the same rows, the empty one before the fit, the same numbers); the
// runs' tables before it are as they are without it.
TEST_F(RunExportTest, TheTextHoldsTheResultsOverRunsAsTheWorkbookDoes) {
    const std::vector<sonotime::Run> runs = RunsOverHeights(one);
    const ResultsOverRuns overRuns{VariedQuantity{"h", "m"}, RunsLaw::Line};
    const fs::path workbook = folder / "over runs.xlsx";
    ASSERT_EQ(ExportRuns(workbook, runs, ExportFormat::Xlsx, &overRuns), "");
    const auto cells = SheetCells(workbook, 2);

    for (const auto& [format, table, separator] :
         {std::tuple{ExportFormat::Csv, TableFormat::Csv, ','},
          std::tuple{ExportFormat::Tsv, TableFormat::Tsv, '\t'}}) {
        SCOPED_TRACE(separator == ',' ? "csv" : "tsv");
        const fs::path file = folder / "over runs.txt";
        ASSERT_EQ(ExportRuns(file, runs, format, &overRuns), "");
        const std::string text = Bytes(file);
        const std::string before = BuildRunsText(runs, table) + "Results over runs\n";
        ASSERT_EQ(text.rfind(before, 0), 0u) << text;

        std::istringstream section(text.substr(before.size()));
        std::string line;
        int row = 0;
        std::set<std::string> filled;
        while (std::getline(section, line)) {
            ++row;
            std::istringstream fields(line);
            std::string field;
            for (char column = 'A'; std::getline(fields, field, separator); ++column) {
                const std::string ref = column + std::to_string(row);
                const std::string trimmed = field == " " ? std::string() : field;
                if (cells.count(ref) == 0) {
                    EXPECT_EQ(trimmed, "") << ref;
                } else if (cells.at(ref).front() == '\'') {
                    EXPECT_EQ("'" + trimmed, cells.at(ref)) << ref;
                } else {
                    const double stored = std::stod(cells.at(ref));
                    // Uncertainties are written to four digits.
                    EXPECT_NEAR(std::stod(trimmed), stored, 5e-4 * std::abs(stored)) << ref;
                }
                if (!trimmed.empty()) {
                    filled.insert(ref);
                }
            }
        }
        EXPECT_EQ(row, 10);  // the header, three runs, an empty row and the fit's five rows
        EXPECT_EQ(filled.size(), cells.size());
    }
}

// A picket fence of 20 stripes 1 cm apart falling at 0.5 m/s at t = 0 with g = 9.81 m/s^2,
// its passages 3 and 7 left out of the results: both entries were disturbed by 2 ms.
sonotime::Run PicketRun() {
    sonotime::Run run;
    run.number = 2;
    run.settings.sampleRate = 44100;
    run.settings.flagLength = 0.005;
    run.experiment.experiment = Experiment::PicketFence;
    run.experiment.stripeSpacing = Measured{0.01, 0.0};
    constexpr double v0 = 0.5, g = 9.81;
    for (int i = 0; i < 20; ++i) {
        double entry = (-v0 + std::sqrt(v0 * v0 + 2 * g * 0.01 * i)) / g;
        if (i == 3 || i == 7) {
            entry += 0.002;
        }
        run.tables.entryTimes.push_back(entry);
        run.tables.exitTimes.push_back(entry + 0.004);
        run.tables.speeds.push_back(0.005 / 0.004);
    }
    for (std::size_t i = 1; i < run.tables.entryTimes.size(); ++i) {
        run.tables.intervals.push_back(run.tables.entryTimes[i] - run.tables.entryTimes[i - 1]);
    }
    run.leftOut.Set(3, true);
    run.leftOut.Set(7, true);
    return run;
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> cells;
        std::istringstream fields(line + ",");
        for (std::string field; std::getline(fields, field, ',');) {
            cells.push_back(field);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The row whose first cell is `name`, at or after `from`.
std::size_t RowNamed(const std::vector<std::vector<std::string>>& rows, const std::string& name,
                     std::size_t from = 0) {
    for (std::size_t i = from; i < rows.size(); ++i) {
        if (!rows[i].empty() && rows[i][0] == name) {
            return i;
        }
    }
    ADD_FAILURE() << "no row " << name;
    return rows.size() - 1;
}

// The left-out passages are marked in a last column, the columns before it as a run without
// them has them; the results below the table are the fit without them: the true a and v0.
TEST_F(RunExportTest, APicketFencesExportMarksItsLeftOutPassagesAndHoldsItsResults) {
    const sonotime::Run picket = PicketRun();
    sonotime::Run keepingAll = picket;
    keepingAll.leftOut = {};
    const fs::path file = folder / "picket.csv";
    ASSERT_EQ(ExportRuns(file, std::span(&picket, 1), ExportFormat::Csv), "");
    const auto rows = CsvRows(Bytes(file));
    const auto plain = CsvRows(BuildRunsText(std::span(&keepingAll, 1), TableFormat::Csv));

    ASSERT_GE(rows.size(), 25u) << Bytes(file);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"N", "t (s)", "dt (s)", "v (m/s)", "left out"}));
    for (std::size_t row = 1; row <= 20; ++row) {
        SCOPED_TRACE(row);
        ASSERT_EQ(rows[row].size(), 5u);
        EXPECT_EQ(std::vector(rows[row].begin(), rows[row].begin() + 4), plain[row]);
        EXPECT_EQ(rows[row][4], row == 4 || row == 8 ? "yes" : "");
    }
    EXPECT_EQ(rows[21], std::vector<std::string>{""});
    EXPECT_EQ(rows[22][0], "quantity");
    const std::size_t a = RowNamed(rows, "a", 22);
    const std::size_t v0 = RowNamed(rows, "v0", 22);
    EXPECT_EQ(rows[a][1], "m/s^2");
    EXPECT_NEAR(std::stod(rows[a][2]), 9.81, 1e-5);
    EXPECT_NEAR(std::stod(rows[v0][2]), 0.5, 1e-6);
    // Without passages 3 and 7 the disturbed entries are in no result.
    const std::size_t plainA = RowNamed(plain, "a", 22);
    EXPECT_GT(std::abs(std::stod(plain[plainA][2]) - 9.81), 0.01);
    EXPECT_LT(std::stoi(rows[a][4]), std::stoi(plain[plainA][4]));

    // The workbook's run sheet holds the same marks and, below the table, the same results as
    // numbers.
    const fs::path workbook = folder / "picket.xlsx";
    ASSERT_EQ(ExportRuns(workbook, std::span(&picket, 1), ExportFormat::Xlsx), "");
    const auto cells = SheetCells(workbook, 2);
    EXPECT_EQ(cells.at("E1"), "'left out");
    EXPECT_EQ(cells.at("E5"), "'yes");
    EXPECT_EQ(cells.at("E9"), "'yes");
    EXPECT_EQ(cells.count("E6"), 0u);
    EXPECT_EQ(cells.count("A22"), 0u);
    for (const std::size_t row : {std::size_t{22}, a, v0}) {
        for (std::size_t column = 0; column < rows[row].size(); ++column) {
            const std::string ref = static_cast<char>('A' + column) + std::to_string(row + 1);
            SCOPED_TRACE(ref);
            const std::string& field = rows[row][column];
            if (field.empty()) {
                EXPECT_EQ(cells.count(ref), 0u);
            } else if (row == 22 || column < 2) {
                EXPECT_EQ(cells.at(ref), "'" + field);
            } else {
                const double stored = std::stod(cells.at(ref));
                EXPECT_NEAR(std::stod(field), stored, 5e-4 * std::abs(stored));
            }
        }
    }
}

// A run with two gates leaves out rows of its gates table: they are marked after its direction.
TEST_F(RunExportTest, ATwoGateRunMarksItsLeftOutRowsAfterTheDirection) {
    two.leftOut.Set(1, true);
    const std::string text = BuildRunsText(std::span(&two, 1), TableFormat::Tsv);
    EXPECT_EQ(text.rfind("N\ttA (s)\ttB (s)\ttAB (s)\tvA (m/s)\tvB (m/s)\tvAB (m/s)\t"
                         "a (m/s^2)\tdirection\tleft out\n0\t1.000000\t",
                         0),
              0u)
        << text;
    EXPECT_NE(text.find("\tA to B\t \n1\t3.000000\t3.400000\t"), std::string::npos) << text;
    EXPECT_NE(text.find("\tA to B\tyes\n\nquantity\t"), std::string::npos) << text;
}

// Without its stripe spacing a picket fence's results say what they need, in the text and in
// the workbook, in place of a number.
TEST_F(RunExportTest, AResultThatNeedsAParameterSaysSoInPlaceOfItsValue) {
    sonotime::Run picket = PicketRun();
    picket.experiment.stripeSpacing = Measured{};
    const fs::path file = folder / "picket.csv";
    ASSERT_EQ(ExportRuns(file, std::span(&picket, 1), ExportFormat::Csv), "");
    const auto rows = CsvRows(Bytes(file));
    for (const char* quantity : {"a", "v0"}) {
        const auto& row = rows[RowNamed(rows, quantity, 22)];
        EXPECT_EQ(row[2], "needs the stripe spacing");
        EXPECT_EQ(row[3], "");
    }
    EXPECT_EQ(Bytes(file).find("nan"), std::string::npos);

    const fs::path workbook = folder / "picket.xlsx";
    ASSERT_EQ(ExportRuns(workbook, std::span(&picket, 1), ExportFormat::Xlsx), "");
    const auto cells = SheetCells(workbook, 2);
    EXPECT_EQ(cells.at("A24"), "'a");
    EXPECT_EQ(cells.at("C24"), "'needs the stripe spacing");
    EXPECT_EQ(cells.count("D24"), 0u);
    EXPECT_EQ(cells.at("C25"), "'needs the stripe spacing");
}

TEST(SheetNameTest, AnyNameBecomesOneASpreadsheetTakes) {
    struct Case {
        std::string wanted;
        std::set<std::string> taken;
        std::string name;
    };
    const std::vector<Case> cases{
        {"Run 3", {}, "Run 3"},
        {"a[b]c:d*e?f/g\\h", {}, "a_b_c_d_e_f_g_h"},
        {"'quoted'", {}, "quoted"},
        {"", {}, "Sheet"},
        {"Run 3", {"run 3"}, "Run 3 (2)"},
        {"Run 3", {"Run 3", "Run 3 (2)"}, "Run 3 (3)"},
        {std::string(40, 'x'), {}, std::string(31, 'x')},
        {std::string(40, 'x'), {std::string(31, 'x')}, std::string(27, 'x') + " (2)"},
        // Characters, not bytes, are counted and never cut in half.
        {"Pendel \xc3\xbc" + std::string(30, 'y'), {}, "Pendel \xc3\xbc" + std::string(23, 'y')},
        {"tab\there", {}, "tab_here"},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.wanted);
        EXPECT_EQ(SheetName(each.wanted, each.taken), each.name);
    }
}

// A path with any characters is written as it is named.
TEST_F(RunExportTest, AFileNameWithAnyCharactersIsWritten) {
    const fs::path file = folder / "Lesson \xc3\xbc \"7\"; 'a' [b]\n.xlsx";
    ASSERT_EQ(ExportRuns(file, std::span(&one, 1), ExportFormat::Xlsx), "");
    EXPECT_EQ(Bytes(file).substr(0, 2), "PK");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// Every failure is reported with the file's name and leaves what was there before, and no file of
// its own.
TEST_F(RunExportTest, AFailedExportLeavesTheOldFileWhole) {
    const fs::path file = folder / "old.xlsx";
    ASSERT_EQ(ExportRuns(file, std::span(&one, 1), ExportFormat::Xlsx), "");
    const std::string before = Bytes(file);

    EXPECT_EQ(ExportRuns(folder / "missing" / "a.csv", std::span(&one, 1), ExportFormat::Csv),
              "Cannot export to \"" + (folder / "missing" / "a.csv").string() +
                  "\": no file can be made in the folder \"" + (folder / "missing").string() +
                  "\" (No such file or directory)");
    EXPECT_EQ(ExportRuns(folder, std::span(&one, 1), ExportFormat::Csv),
              "Cannot export to \"" + folder.string() + "\": it is a folder");

    // A disk that fills: the child may write 2000 bytes to any file.
    std::vector<sonotime::Run> many(20, one);
    for (const ExportFormat format : {ExportFormat::Csv, ExportFormat::Xlsx}) {
        SCOPED_TRACE(static_cast<int>(format));
        int pipes[2];
        ASSERT_EQ(::pipe(pipes), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{2000, 2000};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const std::string message = ExportRuns(file, many, format);
            (void)!::write(pipes[1], message.data(), message.size());
            ::_exit(0);
        }
        ::close(pipes[1]);
        std::string message;
        char buffer[512];
        for (ssize_t n; (n = ::read(pipes[0], buffer, sizeof buffer)) > 0;) {
            message.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(pipes[0]);
        ::waitpid(child, nullptr, 0);
        EXPECT_EQ(message.rfind("Cannot export to \"" + file.string() + "\": ", 0), 0) << message;
        EXPECT_EQ(Bytes(file), before);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    }
}

}  // namespace
}  // namespace sonotime
