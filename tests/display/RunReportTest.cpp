#include "RunReport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "../PendulumRuns.h"
#include "RecordingSurface.h"
#include "Run.h"
#include "RunsReport.h"
#include "VariedQuantity.h"

namespace sonotime {
namespace {

// A run of a pendulum measured every other passage: periods of 1.4 s, one a little off.
Run PendulumRun() {
    Run run;
    run.number = 2;
    run.settings.pendulum = true;
    run.tables.pendulumMode = true;
    for (int k = 0; k < 6; ++k) {
        run.tables.entryTimes.push_back(0.5 + 1.4 * k + (k == 3 ? 1e-4 : 0.0));
        run.tables.exitTimes.push_back(0.52 + 1.4 * k);
        run.tables.speeds.push_back(1.1);
    }
    for (int k = 0; k + 1 < 6; ++k) {
        run.tables.intervals.push_back(run.tables.entryTimes[k + 1] - run.tables.entryTimes[k]);
    }
    run.experiment.experiment = Experiment::Pendulum;
    run.experiment.pendulumLength = {0.487, 0.001};
    return run;
}

TEST(RunReportTest, ARunOfAnExperimentPrintsItsResultsAfterItsTable) {
    sonotime::Run run = PendulumRun();
    run.leftOut.Set(5, true);
    const ReportContent content = RunReportContent("lab.sonotime", run);
    ASSERT_EQ(content.tables.size(), 2u);
    EXPECT_EQ(content.tables[1].title, "Results (Pendulum)");
    const auto cells = TabSeparatedCells(content.tables[1].tabSeparated);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[0][0], "quantity");
    EXPECT_EQ(cells[2][0], "g");
    EXPECT_EQ(cells[2][4], "4");  // the period ending at passage 5 is left out
    // The plain gate prints its table alone, as it always did.
    run.experiment.experiment = Experiment::Gate;
    EXPECT_EQ(RunReportContent("lab.sonotime", run).tables.size(), 1u);
}

// On a page narrower than the results table's twelve columns every cell stays on the page, the
// table in a smaller font than the passages; the results plot takes the last page with its label.
TEST(RunReportTest, TheResultsTableFitsItsPageAndThePlotTakesTheLastPage) {
    const ReportContent content = RunReportContent("lab.sonotime", PendulumRun());
    ASSERT_TRUE(content.resultsPlot.has_value());
    const Rect page{0, 0, 600, 900};
    RecordingSurface surface(page);
    surface.textWidthFollowsFont = true;
    surface.printing = true;
    const ReportPages pages(surface, page, content);
    std::vector<std::string> fonts;
    std::string lastPage;
    for (int i = 0; i < pages.Count(); ++i) {
        surface.ClearCalls();
        pages.Draw(surface, i);
        for (const std::string& call : surface.Calls()) {
            if (call.starts_with("SelectFont(")) {
                fonts.push_back(call);
            }
            if (!call.starts_with("DrawText(")) {
                continue;
            }
            // DrawText("text",left,top,right,bottom,format): the right edge is the third number.
            std::size_t at = call.rfind('"');
            for (int comma = 0; comma < 3; ++comma) {
                at = call.find(',', at + 1);
            }
            EXPECT_LE(std::stoi(call.substr(at + 1)), page.right) << call;
            lastPage += call + "\n";
        }
        if (i + 1 < pages.Count()) {
            lastPage.clear();
        }
    }
    EXPECT_NE(lastPage.find("results plot (Pendulum)"), std::string::npos) << lastPage;
    EXPECT_NE(lastPage.find("period = "), std::string::npos) << lastPage;
    EXPECT_NE(std::find(fonts.begin(), fonts.end(), "SelectFont(11,0,400,Arial)"), fonts.end());
    EXPECT_TRUE(std::any_of(fonts.begin(), fonts.end(), [](const std::string& font) {
        return font.starts_with("SelectFont(") && std::stoi(font.substr(11)) < 11;
    }));
}

// A document whose runs vary a quantity prints the table of the runs' results, the fit, and the
// graph on a page of its own after every other page.
TEST(RunReportTest, ResultsOverRunsPrintTheirTableTheFitAndTheGraphLast) {
    const std::vector<sonotime::Run> runs = testing::PendulumRuns();
    ReportContent content = RunReportContent("lab.sonotime", runs[0]);
    const std::size_t before = content.tables.size();
    AddRunsToReport(content, runs, VariedQuantity{"L", "m"}, RunsLaw::Square);
    ASSERT_EQ(content.tables.size(), before + 2);
    EXPECT_EQ(content.tables[before].title, "Results over runs");
    EXPECT_EQ(TabSeparatedCells(content.tables[before].tabSeparated).size(), 6u);
    EXPECT_EQ(content.tables[before + 1].title, "Fit: y^2 against x");
    EXPECT_NE(content.tables[before + 1].tabSeparated.find("square\tg\t9.8"), std::string::npos)
        << content.tables[before + 1].tabSeparated;

    RecordingSurface surface({0, 0, 3000, 2000});
    const ReportPages pages(surface, {0, 0, 3000, 2000}, content);
    ASSERT_GE(pages.Count(), 2);
    surface.ClearCalls();
    pages.Draw(surface, pages.Count() - 1);
    const auto texts = surface.CallsStartingWith("DrawText(\"");
    const auto drawn = [&](const std::string& text) {
        return std::any_of(texts.begin(), texts.end(), [&](const std::string& call) {
            return call.find(text) != std::string::npos;
        });
    };
    EXPECT_TRUE(drawn("Results over runs"));
    EXPECT_TRUE(drawn("g = 9.8"));
    EXPECT_FALSE(surface.CallsStartingWith("Rectangle(").empty());  // the runs' points
}

// A calibrated run's report counts its length at the card's true rate and gives its results the
// calibration's clock part.
TEST(RunReportTest, ACalibratedRunIsReportedAtItsTrueRate) {
    sonotime::Run run = PendulumRun();
    run.lengthFrames = 441000;  // 10 s at the nominal rate
    run.settings.clockPpm = -20000.0;
    run.settings.clockPpmUncertainty = 3.0;
    const ReportContent content = RunReportContent("lab.sonotime", run);
    EXPECT_NE(
        std::find(content.headerLines.begin(), content.headerLines.end(), "length (s): 10.204"),
        content.headerLines.end())
        << ::testing::PrintToString(content.headerLines);
    const auto cells = TabSeparatedCells(content.tables[1].tabSeparated);
    ASSERT_EQ(cells[0][10], "clock");
    ASSERT_EQ(cells[1][0], "period");
    EXPECT_NEAR(std::stod(cells[1][10]), 3e-6 * std::stod(cells[1][2]), 1e-9);
}

}  // namespace
}  // namespace sonotime
