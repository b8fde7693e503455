// Runs exported to a file: the text tables and the workbook read back, and the failures that must
// leave the old file whole.
#include "RunExport.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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

// A run's CSV is the table the engine's own export writes, to the microsecond; several runs are
// each headed by their name.
TEST_F(RunExportTest, TheCsvOfARunIsTheEnginesCsvTable) {
    const fs::path file = folder / "run.csv";
    ASSERT_EQ(ExportRuns(file, std::span(&one, 1), ExportFormat::Csv), "");
    EXPECT_EQ(Bytes(file), BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv));
    EXPECT_NE(Bytes(file).find("\n0,0.000500,0.020000,"), std::string::npos) << Bytes(file);

    const std::vector<sonotime::Run> both{one, two};
    ASSERT_EQ(ExportRuns(file, both, ExportFormat::CsvSemicolon), "");
    const std::string text = Bytes(file);
    EXPECT_EQ(text.rfind("Run 1\nN;t (s);dt (s);v (m/s)\n0;0,000500;0,020000;", 0), 0) << text;
    EXPECT_NE(text.find("\n\nRun 3\nN;tA (s);tB (s);tAB (s);"), std::string::npos) << text;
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
