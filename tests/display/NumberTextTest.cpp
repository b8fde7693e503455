#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "NumberText.h"

namespace sonotime {
namespace {

// Each form rounds to its own step, and a length that rounds up past a form's end reads in the
// next one, never "60.0 s" or "60 min".
TEST(FormatRunLengthTest, RoundsToTheNearestStepOfItsForm) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {
        {0.0, "0.0 s"},
        {0.04, "0.0 s"},
        {5.94, "5.9 s"},
        {5.99, "6.0 s"},  // a demo run, no longer "5 s"
        {59.94, "59.9 s"},
        {59.96, "1 min 0 s"},
        {130.4, "2 min 10 s"},
        {130.6, "2 min 11 s"},
        {3599.4, "59 min 59 s"},
        {3599.6, "1 h 00 min"},
        {3600.0 + 2 * 60 + 29, "1 h 02 min"},
        {3600.0 + 2 * 60 + 31, "1 h 03 min"},
        {36000.0 + 59 * 60 + 40, "11 h 00 min"},
        {-1.0, "0.0 s"},
        {NAN, "0.0 s"},
        {INFINITY, "0.0 s"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatRunLength(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
}  // namespace sonotime
