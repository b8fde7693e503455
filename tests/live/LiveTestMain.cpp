#include <gtest/gtest.h>
#include <QGuiApplication>

// The server's thread runs an event loop and the presentation is drawn with fonts: both need
// the application object.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
