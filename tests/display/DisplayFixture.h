#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AcquisitionSettings.h"
#include "DisplayPainter.h"
#include "MeasurementEngine.h"
#include "RecordingSurface.h"

namespace sonotime {

// An engine with a short history and crossing tables written directly, a painter on it, and a
// recording surface to paint on: every drawing call of a paint is in the surface's log.
class DisplayFixture : public ::testing::Test {
  protected:
    DisplayFixture() : engine(1000), painter(engine, settings) {
        engine.SetSamplePeriod(0.001);
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
    }

    void AddValues(int count, double value = 0.05) {
        for (int i = 0; i < count; ++i) {
            engine.AddValue(value + 0.001 * (i % 7));
        }
    }

    // `rising` passages entered at 0.5 s, 1.5 s, ... with intervals of 1 s; the first
    // `falling` of them have left the beam again with a speed of 0.25 m/s.
    void SetCrossings(int rising, int falling) {
        for (int i = 0; i < rising; ++i) {
            engine.risingTimes[i] = i + 0.5;
            engine.risingIntervals[i] = 1.0;
            engine.speeds[i] = 0.25;
            engine.fallingTimes[i] = i + 0.6;
        }
        engine.risingCount = rising;
        engine.fallingCount = falling;
    }

    // Paints the view into `client`, on a surface whose drawable area is `clip`.
    bool Paint(const ViewState& view, Rect client, bool printing = false,
               std::optional<Rect> clip = std::nullopt) {
        surface = RecordingSurface(clip.value_or(client));
        surface.printing = printing;
        printRect = client;
        return painter.DrawDisplay(surface, view, client, printRect);
    }

    std::vector<std::string> Calls(std::string_view prefix) const {
        return surface.CallsStartingWith(prefix);
    }
    bool Logged(const std::string& call) const {
        const auto& calls = surface.Calls();
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }

    static ViewState LevelCrossing(bool t, bool dt, bool v) {
        ViewState view;
        view.displayMode = DisplayMode::LevelCrossing;
        view.showTimeInstants = t;
        view.showTimeDifferences = dt;
        view.showObjectSpeed = v;
        return view;
    }

    AcquisitionSettings settings;
    MeasurementEngine engine;
    DisplayPainter painter;
    RecordingSurface surface;
    Rect printRect;
};

}  // namespace sonotime
