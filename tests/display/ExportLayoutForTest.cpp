/*
 * Checks which export layout follows from a view: the display mode decides, and in the
 * level-crossing cases the column switches decide further, one switch on giving the crossing table
 * and none the triggered capture.
 */
#include "ExportLayoutFor.h"

#include <gtest/gtest.h>

namespace sonotime {
namespace {

TEST(ExportLayoutForTest, EachDisplayExportsTheDataBehindIt) {
    struct Case {
        DisplayMode mode;
        bool t, dt, v;
        ExportLayout layout;
    };
    // The chart rows differ only in their switches, all on and then all off, yet both expect the
    // history.
    const Case cases[] = {
        {DisplayMode::LevelCrossing, true, false, false, ExportLayout::CrossingTable},
        {DisplayMode::LevelCrossing, false, false, true, ExportLayout::CrossingTable},
        {DisplayMode::LevelCrossing, false, false, false, ExportLayout::TriggeredCapture},
        {DisplayMode::Chart, true, true, true, ExportLayout::History},
        {DisplayMode::Chart, false, false, false, ExportLayout::History},
        {DisplayMode::Meter, true, false, false, ExportLayout::Mean},
    };
    for (const Case& c : cases) {
        ViewState view;
        view.displayMode = c.mode;
        view.showTimeInstants = c.t;
        view.showTimeDifferences = c.dt;
        view.showObjectSpeed = c.v;
        EXPECT_EQ(ExportLayoutFor(view), c.layout) << static_cast<int>(c.mode);
    }
}

}  // namespace
}  // namespace sonotime
