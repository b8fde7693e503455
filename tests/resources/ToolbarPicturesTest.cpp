// The toolbar's pictures and the program's icon as the window loads them: compiled into the
// program (no Q_INIT_RESOURCE), readable by Qt's SVG renderer without complaint, and visible.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <QtGlobal>
#include <string>
#include <vector>

#include "ToolbarPictures.h"

namespace {

QString ToQString(std::string_view text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Collects what Qt reports while a picture is parsed: the SVG module warns about elements,
// attributes and references it cannot honour and then draws without them.
std::vector<std::string> svgComplaints;
void CollectComplaint(QtMsgType, const QMessageLogContext&, const QString& message) {
    svgComplaints.push_back(message.toStdString());
}

QImage Render(QSvgRenderer& renderer, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

int CountVisiblePixels(const QImage& image) {
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            visible += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        }
    }
    return visible;
}

class ToolbarPicturesTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "resources_tests";
            static char* argv[] = {name, nullptr};
            static QGuiApplication application(argc, argv);
        }
    }
};

TEST_F(ToolbarPicturesTest, ResourcesHoldExactlyOnePicturePerButton) {
    QStringList expected;
    for (std::string_view name : sonotime::ToolbarPictureNames) {
        expected << ToQString(name) + QStringLiteral(".svg");
    }
    expected.sort();
    const QStringList stored = QDir(QStringLiteral(":/icons/toolbar")).entryList(QDir::Files);
    EXPECT_EQ(stored, expected);
}

TEST_F(ToolbarPicturesTest, EveryPictureParsesCleanlyOnTheSixteenPixelGridAndIsVisible) {
    for (std::string_view name : sonotime::ToolbarPictureNames) {
        SCOPED_TRACE(std::string(name));
        svgComplaints.clear();
        const QtMessageHandler previous = qInstallMessageHandler(CollectComplaint);
        QSvgRenderer renderer(sonotime::ToolbarPicturePath(name));
        const QImage small = Render(renderer, 16);
        qInstallMessageHandler(previous);

        ASSERT_TRUE(renderer.isValid());
        EXPECT_TRUE(svgComplaints.empty()) << svgComplaints.front();
        EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 16, 16));
        // A picture needs a few dozen solid pixels at 16 px to read as anything at all.
        EXPECT_GE(CountVisiblePixels(small), 24);
    }
}

TEST_F(ToolbarPicturesTest, NoTwoPicturesLookTheSame) {
    std::vector<QImage> renderings;
    for (std::string_view name : sonotime::ToolbarPictureNames) {
        QSvgRenderer renderer(sonotime::ToolbarPicturePath(name));
        renderings.push_back(Render(renderer, 16));
    }
    for (size_t a = 0; a < renderings.size(); ++a) {
        for (size_t b = a + 1; b < renderings.size(); ++b) {
            EXPECT_FALSE(renderings[a] == renderings[b])
                << sonotime::ToolbarPictureNames[a] << " and " << sonotime::ToolbarPictureNames[b];
        }
    }
}

// The window builds its buttons through QIcon, which reads SVG only through the SVG icon
// engine; a missing engine gives null pixmaps and an empty toolbar.
TEST_F(ToolbarPicturesTest, IconsGiveSharpPixmapsAtEveryToolbarSizeAndScale) {
    for (std::string_view name : sonotime::ToolbarPictureNames) {
        SCOPED_TRACE(std::string(name));
        const QIcon icon(sonotime::ToolbarPicturePath(name));
        ASSERT_FALSE(icon.isNull());
        for (int size : {16, 24, 32}) {
            const QPixmap onScreen = icon.pixmap(QSize(size, size), 2.0);
            EXPECT_EQ(onScreen.size(), QSize(2 * size, 2 * size)) << "at " << size << " px";
            EXPECT_GE(CountVisiblePixels(onScreen.toImage()), 24) << "at " << size << " px";
        }
    }
}

TEST_F(ToolbarPicturesTest, ProgramIconIsCompiledInAndRenderedForEveryInstalledSize) {
    QSvgRenderer renderer(sonotime::ProgramIconPath());
    ASSERT_TRUE(renderer.isValid());
    EXPECT_GT(CountVisiblePixels(Render(renderer, 256)), 256 * 256 / 2);

    for (int size : {16, 32, 48, 64, 128, 256}) {
        const QString file =
            QStringLiteral(SONOTIME_RESOURCES_DIR "/icons/hicolor/%1x%1/apps/sonotime.png")
                .arg(size);
        const QImage rendering(file);
        EXPECT_EQ(rendering.size(), QSize(size, size)) << file.toStdString();
    }
}

}  // namespace
