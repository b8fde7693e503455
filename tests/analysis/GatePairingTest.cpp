#include "GatePairing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sonotime {
namespace {

using Direction = GatePairing::Direction;
constexpr double Flag = 0.05;     // m
constexpr double Distance = 0.5;  // m
constexpr double Dark = 0.1;      // s: the dark time of every passage unless told
// Stands in an exit table where the exit is unknown, so that later exits keep the index of their
// entries.
constexpr double Lost = std::numeric_limits<double>::quiet_NaN();

// One gate's tables: every entry has an exit `Dark` later.
struct GateTables {
    std::vector<double> entries;
    std::vector<double> exits;

    // The loop has to read the member `entries`, since the parameter has already been moved from.
    explicit GateTables(std::vector<double> entryTimes) : entries(std::move(entryTimes)) {
        for (double t : entries) {
            exits.push_back(t + Dark);
        }
    }
    GatePairing::Gate View() const { return {entries, exits}; }
};

// With equal dark times at both gates the speeds are equal too (0.05 / 0.1 = 0.5 m/s), so cases
// built this way test the pairing and not the acceleration.
GatePairing PairOf(const GateTables& a, const GateTables& b, double distance = Distance) {
    return GatePairing::From(a.View(), b.View(), Flag, distance);
}

// Each row in short: its direction ("A>B", "B>A", or "A" / "B" alone) and its entries.
std::string Layout(const GatePairing& pairing) {
    std::string text;
    for (const GatePairing::Row& row : pairing.rows) {
        if (!text.empty()) {
            text += " ";
        }
        if (!row.direction) {
            text += row.timeA ? "A" : "B";
        } else {
            text += *row.direction == Direction::AToB ? "A>B" : "B>A";
        }
    }
    return text;
}

void ExpectNoNonFinite(const GatePairing& pairing) {
    for (const GatePairing::Row& row : pairing.rows) {
        for (const std::optional<double>& value :
             {row.timeA, row.timeB, row.exitA, row.exitB, row.timeAB, row.speedA, row.speedB,
              row.speedAB, row.acceleration}) {
            if (value) {
                EXPECT_TRUE(std::isfinite(*value));
            }
        }
    }
}

TEST(GatePairingTest, ACartFromAToBGetsEveryQuantity) {
    // Dark 0.1 s at A (0.5 m/s), 0.04 s at B (1.25 m/s), B entered 0.6 s after A.
    const std::vector<double> entriesA{1.0};
    const std::vector<double> exitsA{1.1};
    const std::vector<double> entriesB{1.6};
    const std::vector<double> exitsB{1.64};
    const GatePairing pairing =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, Flag, Distance);
    // Stops the test before rows[0] is read from an empty list.
    ASSERT_EQ(pairing.rows.size(), 1u);
    const GatePairing::Row& row = pairing.rows[0];
    EXPECT_EQ(row.direction, Direction::AToB);
    EXPECT_DOUBLE_EQ(*row.timeA, 1.0);
    EXPECT_DOUBLE_EQ(*row.timeB, 1.6);
    EXPECT_DOUBLE_EQ(*row.timeAB, 0.6);
    EXPECT_NEAR(*row.speedA, 0.5, 1e-12);
    EXPECT_NEAR(*row.speedB, 1.25, 1e-12);
    // 0.5 m in 0.6 s, about 0.83 m/s, which lies between the two gate speeds as it should for a
    // steady acceleration.
    EXPECT_NEAR(*row.speedAB, 0.5 / 0.6, 1e-12);
    // Middles of the dark times: 1.05 and 1.62.
    EXPECT_NEAR(*row.acceleration, (1.25 - 0.5) / (1.62 - 1.05), 1e-12);
}

TEST(GatePairingTest, AnObjectPassingBFirstIsPairedWithTheRolesSwapped) {
    // The same passages as above, mirrored: B at 1.0 (0.04 s), A at 1.6 (0.1 s).
    const std::vector<double> entriesA{1.6};
    const std::vector<double> exitsA{1.7};
    const std::vector<double> entriesB{1.0};
    const std::vector<double> exitsB{1.04};
    const GatePairing pairing =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, Flag, Distance);
    ASSERT_EQ(pairing.rows.size(), 1u);
    const GatePairing::Row& row = pairing.rows[0];
    EXPECT_EQ(row.direction, Direction::BToA);
    EXPECT_DOUBLE_EQ(*row.timeA, 1.6);
    EXPECT_DOUBLE_EQ(*row.timeB, 1.0);
    // Counted from the first entry to the second whichever gate comes first, so it is 1.6 - 1.0
    // and not negative for B to A.
    EXPECT_DOUBLE_EQ(*row.timeAB, 0.6);
    EXPECT_NEAR(*row.speedAB, 0.5 / 0.6, 1e-12);
    // From 1.25 m/s at B to 0.5 m/s at A: slowing down.
    EXPECT_NEAR(*row.acceleration, (0.5 - 1.25) / (1.65 - 1.02), 1e-12);
}

// The rule behind the layouts: with both gates merged in time order, an entry pairs with the very
// next one if that is at the other gate, otherwise it stands alone. For A {1, 5} and B {2, 3, 6},
// A1 takes B2, B3 takes A5, and B6 is left over.
TEST(GatePairingTest, EntriesWithoutAPartnerAreListedAloneNeverPairedWrongly) {
    struct Case {
        const char* what;
        std::vector<double> a;
        std::vector<double> b;
        const char* layout;
    };
    const std::vector<Case> cases = {
        {"A then B, twice", {1, 3}, {2, 4}, "A>B A>B"},
        {"B always before A", {2, 4, 6}, {1, 3, 5}, "B>A B>A B>A"},
        {"A without any B", {1, 2, 3}, {}, "A A A"},
        {"B without any A", {}, {1, 2}, "B B"},
        {"a burst at A: the first A stands alone", {1, 1.2, 1.4}, {2}, "A A A>B"},
        {"a burst at B after a pair", {1}, {2, 2.2, 2.4}, "A>B B B"},
        {"entries at one gate only, then a pair", {1, 2, 3, 4}, {5}, "A A A A>B"},
        {"there and back", {1, 4}, {2, 3}, "A>B B>A"},
        {"unequal counts, interleaved", {1, 3, 4, 6, 7}, {2, 5}, "A>B A A>B A A"},
        {"a B after a pair pairs with the next A", {1, 5}, {2, 3, 6}, "A>B B>A B"},
        {"equal times: A counts first", {1}, {1}, "A>B"},
        {"nothing", {}, {}, ""},
    };
    for (const Case& c : cases) {
        const GatePairing pairing = PairOf(GateTables(c.a), GateTables(c.b));
        EXPECT_EQ(Layout(pairing), c.layout) << c.what;
        // Matters for the case of equal times, where both the time between the entries and the
        // time between the middles are zero.
        ExpectNoNonFinite(pairing);
        // Every entry of both gates appears exactly once, in time order.
        std::size_t listed = 0;
        // Below every entry time in the cases, so the first row passes.
        double lastFirst = -1.0;
        for (const GatePairing::Row& row : pairing.rows) {
            // Adds one for a lone entry and two for a pair, so the sum must reach the number of
            // entries fed in; a dropped or repeated entry changes it.
            listed += row.timeA.has_value() + row.timeB.has_value();
            // 1e9 replaces a missing time and is later than every entry here, so the minimum picks
            // the one that is present.
            const double first = std::min(row.timeA.value_or(1e9), row.timeB.value_or(1e9));
            EXPECT_GE(first, lastFirst) << c.what;
            lastFirst = first;
        }
        EXPECT_EQ(listed, c.a.size() + c.b.size()) << c.what;
    }
}

TEST(GatePairingTest, ALoneEntryKeepsItsSpeedAndNothingElse) {
    const GatePairing pairing = PairOf(GateTables({1.0, 2.0}), GateTables({2.5}));
    ASSERT_EQ(Layout(pairing), "A A>B");
    const GatePairing::Row& alone = pairing.rows[0];
    EXPECT_DOUBLE_EQ(*alone.timeA, 1.0);
    EXPECT_NEAR(*alone.speedA, Flag / Dark, 1e-12);
    EXPECT_FALSE(alone.timeB || alone.speedB || alone.timeAB || alone.speedAB ||
                 alone.acceleration);
    // 2.5 - 2.0: the B entry belongs to the nearest A before it. Pairing with the first A would
    // give 1.5.
    EXPECT_DOUBLE_EQ(*pairing.rows[1].timeAB, 0.5);
}

TEST(GatePairingTest, AMissingExitLeavesItsSpeedAndTheAccelerationEmpty) {
    // A's first exit was lost in a gap; B's last passage is still in the beam;
    // A's second passage has an exit at its entry (no dark time).
    const std::vector<double> entriesA{1.0, 3.0};
    const std::vector<double> exitsA{Lost, 3.0};
    const std::vector<double> entriesB{2.0, 4.0};
    const std::vector<double> exitsB{2.05};
    const GatePairing pairing =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, Flag, Distance);
    ASSERT_EQ(Layout(pairing), "A>B A>B");
    EXPECT_FALSE(pairing.rows[0].speedA);
    EXPECT_NEAR(*pairing.rows[0].speedB, 1.0, 1e-12);
    EXPECT_FALSE(pairing.rows[0].acceleration);
    EXPECT_NEAR(*pairing.rows[0].speedAB, 0.5, 1e-12);
    EXPECT_FALSE(pairing.rows[1].speedA);
    EXPECT_FALSE(pairing.rows[1].speedB);
    EXPECT_FALSE(pairing.rows[1].acceleration);
    EXPECT_DOUBLE_EQ(*pairing.rows[1].timeAB, 1.0);
    // The exits as the tables hold them: the lost one and the one not yet come are empty.
    EXPECT_FALSE(pairing.rows[0].exitA);
    EXPECT_DOUBLE_EQ(*pairing.rows[0].exitB, 2.05);
    EXPECT_DOUBLE_EQ(*pairing.rows[1].exitA, 3.0);
    EXPECT_FALSE(pairing.rows[1].exitB);
}

TEST(GatePairingTest, EqualMiddlesOrEntriesGiveEmptyValuesNotInfinities) {
    // B entered with A: no time between the gates. Dark times centred on the same
    // instant: no time for the change of speed.
    const std::vector<double> entriesA{1.0};
    const std::vector<double> exitsA{1.2};
    const std::vector<double> entriesB{1.0};
    const std::vector<double> exitsB{1.2};
    const GatePairing same =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, Flag, Distance);
    ASSERT_EQ(same.rows.size(), 1u);
    // Zero is a valid time between the gates and stays in the row; only the quotients that would
    // divide by it are empty.
    EXPECT_DOUBLE_EQ(*same.rows[0].timeAB, 0.0);
    EXPECT_FALSE(same.rows[0].speedAB);
    EXPECT_FALSE(same.rows[0].acceleration);

    // Dark from 1.05 to 1.15 s, centred on 1.1 s like A's 1.0 to 1.2 s. The speeds differ (0.5 and
    // 0.25 m/s) but no time passes between them, while the entries are still 0.05 s apart.
    const std::vector<double> entriesB2{1.05};
    const std::vector<double> exitsB2{1.15};
    const GatePairing centred =
        GatePairing::From({entriesA, exitsA}, {entriesB2, exitsB2}, Flag, Distance);
    EXPECT_FALSE(centred.rows[0].acceleration);
    EXPECT_TRUE(centred.rows[0].speedAB);
}

TEST(GatePairingTest, AGateDistanceOutsideTheBenchIsRefusedAndGivesNoSpeedBetween) {
    // An empty message means the distance is accepted; the upper limit itself still counts as
    // valid.
    EXPECT_EQ(GatePairing::CheckGateDistance(0.5), "");
    EXPECT_EQ(GatePairing::CheckGateDistance(GatePairing::MaxGateDistance), "");
    for (double wrong : {0.0, 0.0009, -0.5, 10.5, 1e300, std::numeric_limits<double>::infinity(), Lost}) {
        const std::string message = GatePairing::CheckGateDistance(wrong);
        EXPECT_NE(message.find("gate distance"), std::string::npos) << wrong;
        // From takes a refused distance without failing: the pair and its time remain, since
        // neither depends on the distance, and only the speed between the gates is left out.
        const GatePairing pairing = PairOf(GateTables({1.0}), GateTables({1.5}), wrong);
        ASSERT_EQ(pairing.rows.size(), 1u);
        EXPECT_FALSE(pairing.rows[0].speedAB) << wrong;
        EXPECT_DOUBLE_EQ(*pairing.rows[0].timeAB, 0.5);
        ExpectNoNonFinite(pairing);
    }
    EXPECT_EQ(GatePairing::CheckGateDistance(-0.5),
              "the gate distance must be at least 0.001 m and at most 10 m, not -0.5");
}

}  // namespace
}  // namespace sonotime
