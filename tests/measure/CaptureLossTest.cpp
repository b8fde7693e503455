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
    const Case cases[] = {
        {{0, 0, 0, 44100}, ""},
        {{2, 1676, 0, 44100}, "Lost 2 buffers (38 ms) in this run; later times stay true"},
        {{1, 4, 0, 44100}, "Lost 1 buffer (0.1 ms) in this run; later times stay true"},
        {{3, 66318, 0, 44100}, "Lost 3 buffers (1.50 s) in this run; later times stay true"},
        {{0, 0, 1, 44100}, "The sound card lost input once: times after it may be early"},
        {{1, 441, 4, 44100},
         "Lost 1 buffer (10 ms) in this run; later times stay true. The sound card lost input 4 "
         "times: times after it may be early"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CaptureLossText(c.loss), c.text);
        EXPECT_EQ(c.loss.Any(), !c.text.empty());
    }
}

}  // namespace
}  // namespace sonotime
