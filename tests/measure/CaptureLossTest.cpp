/*
 * Checks the status sentence made from a loss record and the record's Any flag, with one loop that
 * runs both checks on every row of a table.
 */
#include "CaptureLoss.h"

#include <gtest/gtest.h>

#include <string>

namespace sonotime {
namespace {

TEST(CaptureLossTest, TheStatusLineSaysHowMuchWasLostAndWhatItMeansForTheTimes) {
    struct Case {
        CaptureLoss loss;
        std::string text;
    };
    // The duration is frames over rate: 1676 / 44100 shows as 38 ms, 4 / 44100 (0.09 ms) as 0.1
    // ms.
    const Case cases[] = {
        {{0, 0, 0, 44100}, ""},
        {{2, 1676, 0, 44100},
         "Sound lost 2 times in this run (38 ms in all); later times stay true"},
        {{1, 4, 0, 44100}, "Sound lost once in this run (0.1 ms in all); later times stay true"},
        {{3, 66318, 0, 44100},
         "Sound lost 3 times in this run (1.50 s in all); later times stay true"},
        // A card 2 % slow: its frames are longer than it says.
        {{3, 66318, 0, 44100 * 0.98},
         "Sound lost 3 times in this run (1.53 s in all); later times stay true"},
        {{0, 0, 1, 44100}, "The sound card lost input once: times after it may be early"},
        {{1, 441, 4, 44100},
         "Sound lost once in this run (10 ms in all); later times stay true. The sound card lost "
         "input 4 "
         "times: times after it may be early"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureLossText(c.loss), c.text);
        // Any has to be true for card losses alone too, as in {0, 0, 1, 44100}.
        EXPECT_EQ(c.loss.Any(), !c.text.empty());
    }
}

}  // namespace
}  // namespace sonotime
