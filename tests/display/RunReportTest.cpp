#include "RunReport.h"

#include <gtest/gtest.h>

#include "Run.h"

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

}  // namespace
}  // namespace sonotime
