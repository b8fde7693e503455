#include "ResultsText.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "EngineFixture.h"
#include "TableText.h"

namespace sonotime {
namespace {

class ResultsTextTest : public EngineFixture {
  protected:
    // Three passages 20 ms apart, each 5 ms dark: speeds of 4.4 m/s.
    void ThreePassages() {
        FeedAfterReset({Low});
        Passage(5, 15);
        Passage(5, 15);
        Passage(5, 15);
    }
    std::string Statistics(std::optional<double> length = {},
                           TableFormat format = TableFormat::Tsv) {
        return BuildStatisticsTable(CrossingTables::ReadFrom(engine), length, format);
    }
};

constexpr const char* StatisticsTitle =
    "quantity\tunit\tN\tmean\tstandard deviation\tstandard error\tminimum\tmaximum\n";

TEST_F(ResultsTextTest, StatisticsOfIntervalsAndSpeeds) {
    // Entries 20 and 30 ms apart, dark for 4, 5 and 10 ms: 5.5, 4.4 and 2.2 m/s.
    FeedAfterReset({Low});
    Passage(4, 16);
    Passage(5, 25);
    Passage(10, 10);
    EXPECT_EQ(Statistics(), std::string(StatisticsTitle) +
                                "interval\ts\t2\t0.025\t0.007071068\t0.005\t0.02\t0.03\n"
                                "speed\tm/s\t3\t4.033333\t1.680278\t0.9701088\t2.2\t5.5\n");
    // The two pairs' velocities 0.5 and 0.333 m/s at 10.5 and 35.5 ms: a line
    // through two points, without an error.
    EXPECT_EQ(BuildPicketTable(CrossingTables::ReadFrom(engine), 0.01, TableFormat::Tsv),
              "N\tt (s)\tdt (s)\tv (m/s)\n"
              "0\t0.010500\t0.020000\t0.5\n"
              "1\t0.035500\t0.030000\t0.333333\n"
              "\n"
              "quantity\tunit\tvalue\tstandard error\n"
              "a\tm/s^2\t-6.666667\t \n"
              "v at t = 0\tm/s\t0.57\t \n");

    // A speed without a value (NaN) does not count; one value has no spread.
    engine.speeds[0] = std::numeric_limits<double>::quiet_NaN();
    engine.speeds[1] = std::numeric_limits<double>::quiet_NaN();
    const std::string csv = Statistics({}, TableFormat::Csv);
    EXPECT_EQ(csv.substr(csv.find("speed")), "speed,m/s,1,2.2,,,2.2,2.2\n");
}

TEST_F(ResultsTextTest, WithoutCrossingsEveryQuantityIsEmpty) {
    FeedAfterReset({Low, Low});
    const std::string text = Statistics(1.0, TableFormat::Csv);
    EXPECT_EQ(text,
              "quantity,unit,N,mean,standard deviation,standard error,minimum,maximum\n"
              "interval,s,0,,,,,\n"
              "speed,m/s,0,,,,,\n"
              "\"g (small angle, T = 2 x mean interval)\",m/s^2,0,,,,,\n");
}

TEST_F(ResultsTextTest, GravityLineSaysWhichPeriodWasUsed) {
    engine.SetPendulumMode(true);
    ThreePassages();  // passages 1 and 3 recorded: one period of 40 ms
    Passage(5, 15);
    Passage(5, 15);  // passage 5: a second period
    const std::string text = Statistics(0.5, TableFormat::CsvSemicolon);
    // g = 4 pi^2 0.5 / 0.04^2 = 12337.0055 m/s^2.
    EXPECT_NE(text.find("period;s;2;0,04;"), std::string::npos) << text;
    EXPECT_NE(text.find("g (small angle, T = mean period);m/s^2;2;12337,01;;"), std::string::npos)
        << text;
}

TEST_F(ResultsTextTest, CsvLayoutsHaveUnits) {
    ThreePassages();
    Repeat(High, 2);  // a fourth entry, the object still in the beam
    EXPECT_EQ(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv),
              "N,t (s),dt (s),v (m/s)\n"
              "0,0.000500,0.020000,4.4\n"
              "1,0.020500,0.020000,4.4\n"
              "2,0.040500,0.020000,4.4\n"
              "3,0.060500,,\n");
    const std::string history =
        BuildTableText(engine, ExportLayout::History, TableFormat::CsvSemicolon);
    EXPECT_EQ(history.substr(0, history.find('\n', history.find('\n') + 1) + 1),
              "t (s);amplitude (full scale)\n0,000000;0\n");
    // A speed without a value is an empty cell in every form.
    engine.speeds[1] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Tsv)
                  .find("\n1\t0.0205\t0.0200\t \n"),
              std::string::npos);
    EXPECT_NE(BuildTableText(engine, ExportLayout::CrossingTable, TableFormat::Csv)
                  .find("\n1,0.020500,0.020000,\n"),
              std::string::npos);
    EXPECT_EQ(BuildTableText(engine, ExportLayout::Mean, TableFormat::Csv, true),
              "mean frequency (Hz)\n0.04\n");
}

TEST(GateStatisticsTest, CountsPairsOnlyAndLeavesMissingValuesOut) {
    // An A alone, two pairs from A to B (0.5 s and 0.25 s from gate to gate), and a pair from
    // B to A whose exit at A was lost: no vA and no a for it. Flag 0.05 m, gates 0.5 m apart.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::vector<double> entriesA{0.2, 1.0, 3.0, 7.5};
    const std::vector<double> exitsA{0.3, 1.1, 3.05, nan};
    const std::vector<double> entriesB{1.5, 3.25, 7.0};
    const std::vector<double> exitsB{1.55, 3.275, 7.025};
    const GatePairing pairing =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, 0.05, 0.5);
    const std::string text = BuildGateStatisticsTable(pairing, TableFormat::Tsv);
    EXPECT_EQ(text, std::string(StatisticsTitle) +
                        "tAB\ts\t3\t0.4166667\t0.1443376\t0.08333333\t0.25\t0.5\n"
                        "vA\tm/s\t2\t0.75\t0.3535534\t0.25\t0.5\t1\n"
                        "vB\tm/s\t3\t1.666667\t0.5773503\t0.3333333\t1\t2\n"
                        "vAB\tm/s\t3\t1.333333\t0.5773503\t0.3333333\t1\t2\n"
                        "a\tm/s^2\t2\t2.631579\t2.232969\t1.578947\t1.052632\t4.210526\n");
    // Without pairs every line has N = 0 and empty cells.
    const std::string alone = BuildGateStatisticsTable(
        GatePairing::From({entriesA, exitsA}, {}, 0.05, 0.5), TableFormat::Csv);
    EXPECT_NE(alone.find("tAB,s,0,,,,,\n"), std::string::npos) << alone;
    EXPECT_EQ(alone.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace sonotime
