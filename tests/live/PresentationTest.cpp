#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <string>
#include <vector>

#include "DrawPresentation.h"
#include "DrawingFiles.h"

namespace sonotime {
namespace {

// The heights of the bands of rows that hold dark pixels, from the top: the lines of text.
std::vector<int> DarkBands(const QImage& image) {
    std::vector<int> bands;
    int band = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x) {
            dark = qGray(image.pixel(x, y)) < 96;
        }
        if (dark) {
            ++band;
        } else if (band > 0) {
            bands.push_back(band);
            band = 0;
        }
    }
    if (band > 0) {
        bands.push_back(band);
    }
    return bands;
}

// The height of the tallest band: the value's digits, the largest text on the screen.
int TallestDarkBand(const QImage& image) {
    const std::vector<int> bands = DarkBands(image);
    return bands.empty() ? 0 : *std::max_element(bands.begin(), bands.end());
}

TEST(PresentationTest, TheDigitsReachAFifthOfTheScreensHeight) {
    const Readout readouts[] = {
        {"Period", "1.9999", "", "s", 1},
        {"Mean time difference", "123.4567", "0.0012", "s", 40},
        {"Mean speed", "0.523", "0.011", "m/s", 12},
        {"dark time", "0.0475428", "0.0000052", "s", 22},  // shown as 47.5428 ms
        {"Speed", "", "", "m/s", 1},  // no value yet: a dash, which is short, not measured
    };
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        for (const Readout& readout : readouts) {
            if (readout.value.empty()) {
                continue;
            }
            const QImage image = PaintImage(
                size, PresentationBackground, [&](DrawingSurface& surface, const Rect& area) {
                    DrawPresentation(surface, area, readout, "Run 3 \xC2\xB7 14:02");
                });
            const int digits = TallestDarkBand(image);
            EXPECT_GE(digits * 5, size.height()) << readout.value << " at " << size.width() << "x"
                                                 << size.height() << ": " << digits << " pixels";
            // The value fits the screen's width: its first and last columns stay white.
            for (int y = 0; y < size.height(); ++y) {
                ASSERT_GT(qGray(image.pixel(0, y)), 200);
                ASSERT_GT(qGray(image.pixel(size.width() - 1, y)), 200);
            }
        }
    }
}

// Two gates, one band each: both values' digits stay large (a seventh of the screen's height
// at 4:3) and on the screen.
TEST(PresentationTest, TwoGatesShowBothReadoutsOneAboveTheOther) {
    const Readout readouts[] = {{"Gate A: Time difference", "0.4762", "", "s", 1},
                                {"Gate B: Time difference", "12.3456", "", "s", 1}};
    for (const QSize size : {QSize(1024, 768), QSize(1920, 1080)}) {
        const QImage image = PaintImage(
            size, PresentationBackground, [&](DrawingSurface& surface, const Rect& area) {
                DrawPresentation(surface, area, readouts, "Run 3 \xC2\xB7 14:02");
            });
        const std::vector<int> bands = DarkBands(image);
        std::vector<int> tallest = bands;
        std::sort(tallest.rbegin(), tallest.rend());
        ASSERT_GE(tallest.size(), 2u);
        EXPECT_GE(tallest[1] * 7, size.height()) << size.width() << "x" << size.height();
        for (int y = 0; y < size.height(); ++y) {
            ASSERT_GT(qGray(image.pixel(0, y)), 200);
            ASSERT_GT(qGray(image.pixel(size.width() - 1, y)), 200);
        }
    }
}

}  // namespace
}  // namespace sonotime
