#include <gtest/gtest.h>

#include <QImage>
#include <string>

#include "DrawPresentation.h"
#include "DrawingFiles.h"

namespace sonotime {
namespace {

// The height of the tallest band of rows that hold dark pixels: the value's digits, the largest
// text on the screen.
int TallestDarkBand(const QImage& image) {
    int tallest = 0;
    int band = 0;
    for (int y = 0; y < image.height(); ++y) {
        bool dark = false;
        for (int x = 0; x < image.width() && !dark; ++x) {
            dark = qGray(image.pixel(x, y)) < 96;
        }
        band = dark ? band + 1 : 0;
        tallest = std::max(tallest, band);
    }
    return tallest;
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

}  // namespace
}  // namespace sonotime
