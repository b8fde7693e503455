/*
 * Holds the text made by FormatSiValue and FormatGeneral against exact strings. Finite SI cases
 * run through one table of arguments and expected text, while the infinities and NaN have a test
 * of their own. FormatGeneral is compared with what snprintf writes for %g, so its expected text
 * is computed at run time.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <limits>

#include "NumberFormat.h"

namespace sonotime {
namespace {

struct SiCase {
    double value;
    // 0 writes the mantissa without padding, so 123456 gives "123.456k". A positive count is the
    // total of significant digits, not of decimals: 50 with 4 gives "50.00" and 2000 gives
    // "2.000k".
    int digits;
    // Replaces the prefix by a power of ten, 1000 becoming "1e3". Values beyond the prefixes, such
    // as 1e-30, get an exponent even without it.
    bool forceExponent;
    bool asciiMicro;
    const char* expected;
};

TEST(FormatSiValue, WritesPrefixesMantissasAndExponents) {
    const SiCase cases[] = {
        {0, 0, false, false, "0"},
        {0.5, 0, false, false, "500m"},
        {1, 0, false, false, "1"},
        {5, 0, false, false, "5"},
        {1000, 0, false, false, "1k"},
        {123456, 0, false, false, "123.456k"},
        {0.0005, 0, false, false, "500\u00B5"},
        {0.0005, 0, false, true, "500u"},
        {-0.002, 0, false, false, "-2m"},
        {3.3e-9, 0, false, false, "3.3n"},
        {2.5e24, 0, false, false, "2.5Y"},
        {1e-30, 0, false, false, "1e-30"},
        {1e27, 0, false, false, "1e27"},
        {50, 4, false, false, "50.00"},
        {2000, 4, false, false, "2.000k"},
        {0.5, 3, true, false, "500e-3"},
        {1000, 0, true, false, "1e3"},
        // The rounding of the fixed format is not regrouped.
        {999.9996, 4, false, false, "1000.0"},
        // Fewer digits than the mantissa has whole places: no decimals rather than printf's six.
        {500, 1, false, false, "500"},
    };
    for (const SiCase& c : cases) {
        EXPECT_EQ(FormatSiValue(c.value, c.digits, c.forceExponent, c.asciiMicro), c.expected)
            << "value " << c.value << " digits " << c.digits;
    }
}

TEST(FormatSiValue, NonFiniteValuesAreWrittenWithoutPrefix) {
    EXPECT_EQ(FormatSiValue(std::numeric_limits<double>::infinity(), 0, false, false), "inf");
    EXPECT_EQ(FormatSiValue(-std::numeric_limits<double>::infinity(), 0, false, false), "-inf");
    EXPECT_EQ(FormatSiValue(std::numeric_limits<double>::quiet_NaN(), 0, false, false), "nan");
}

TEST(FormatGeneral, MatchesPrintfG) {
    const double values[] = {0, 0.2, -0.5, 12.2, 123456, 1234567, 1e-5, 0.0001, 2.5e-17, 1e100};
    for (double value : values) {
        char expected[64];
        std::snprintf(expected, sizeof expected, "%g", value);
        EXPECT_EQ(FormatGeneral(value), expected);
    }
}

}  // namespace
}  // namespace sonotime
