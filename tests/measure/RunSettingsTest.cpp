/*
 * Checks that run settings applied to the acquisition and the engines read back equal, and that
 * each processing mode's name leads back to that mode.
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
    // Threshold, hysteresis and flag length differ, so mixing two of them up in one direction only
    // breaks the equality below.
    settings.threshold = -0.3;
    settings.hysteresis = 0.02;
    settings.flagLength = 0.05;
    settings.invert = true;
    settings.pendulum = true;
    settings.triggered = true;

    settings.ApplyTo(acquisition, engine);

    // The inversion travels as a factor: `invert` true gives -1.0.
    EXPECT_EQ(acquisition.amplitudeSign.load(), -1.0);
    EXPECT_EQ(RunSettings::From(acquisition, engine), settings);

    // Two gates: gate B takes its own detector and the run's flag length, pendulum and trigger.
    MeasurementEngine gateB(100);
    settings.twoGates = true;
    settings.gateDistance = 0.75;
    settings.thresholdB = 0.2;
    settings.hysteresisB = 0.03;
    settings.ApplyTo(acquisition, engine, &gateB);
    EXPECT_TRUE(acquisition.twoGates);
    EXPECT_EQ(gateB.threshold, 0.2);
    // The engine's distance is the flag length, 0.05, not the 0.75 between the gates.
    EXPECT_EQ(gateB.distance, 0.05);
    EXPECT_TRUE(gateB.PendulumMode());
    EXPECT_EQ(RunSettings::From(acquisition, engine, &gateB), settings);
}

TEST(RunSettingsTest, EveryModeHasAName) {
    for (auto mode : {ProcessingMode::Raw, ProcessingMode::Average,
                      ProcessingMode::FourierAmplitude, ProcessingMode::FmDemodulation}) {
        // Two modes sharing a name would fail here, since a lookup returns one mode.
        EXPECT_EQ(ProcessingModeNamed(ProcessingModeName(mode)), mode);
    }
    EXPECT_EQ(ProcessingModeNamed("Raw"), std::nullopt);
}

}  // namespace
}  // namespace sonotime
