/*
 * Checks that run settings survive a round trip through the acquisition and engine, and that mode
 * names convert back to their modes.
 */
#include <gtest/gtest.h>

#include "MeasurementEngine.h"
#include "RunSettings.h"

namespace sonotime {
namespace {

TEST(RunSettingsTest, SettingsGoBackAsTheyWereRead) {
    AcquisitionSettings acquisition;
    MeasurementEngine engine(100);
    RunSettings settings;
    settings.sampleRate = 48000;
    settings.decimation = 48;
    settings.averages = 5;
    settings.processingMode = ProcessingMode::Average;
    settings.channel = InputChannel::Right;
    settings.threshold = -0.3;
    settings.hysteresis = 0.02;
    settings.flagLength = 0.05;
    settings.invert = true;
    settings.pendulum = true;
    settings.triggered = true;

    settings.ApplyTo(acquisition, engine);

    // Inversion has no flag of its own to compare here: invert = true must arrive as a sign of -1.
    EXPECT_EQ(acquisition.amplitudeSign.load(), -1.0);
    EXPECT_EQ(RunSettings::From(acquisition, engine), settings);
}

TEST(RunSettingsTest, EveryModeHasAName) {
    for (auto mode : {ProcessingMode::Raw, ProcessingMode::Average,
                      ProcessingMode::FourierAmplitude, ProcessingMode::FmDemodulation}) {
        EXPECT_EQ(ProcessingModeNamed(ProcessingModeName(mode)), mode);
    }
    // Raw passed the loop above, so its stored name must be spelled differently from "Raw"; an
    // unknown name gives nullopt, not a default mode.
    EXPECT_EQ(ProcessingModeNamed("Raw"), std::nullopt);
}

}  // namespace
}  // namespace sonotime
