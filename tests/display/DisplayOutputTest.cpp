// The display on Qt: screen paints into the window's backing store, the printed page, and the
// clipboard text.
#include "DisplayOutput.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QClipboard>
#include <QPaintEvent>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWidget>
#include <cmath>
#include <optional>
#include <vector>

#include "ClipboardText.h"
#include "TableText.h"

namespace sonotime {
namespace {

// The view as the window has it: every paint goes through PaintDisplayOnWidget. With a cover
// colour set, a paint fills its area with that colour instead. After each paint `shown` holds
// the window's backing store, as the screen receives it.
class ViewWidget : public QWidget {
  public:
    ViewWidget(DisplayPainter& painter, ViewState view) : painter(painter), view(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    std::optional<QColor> cover;
    QImage shown;

  protected:
    void paintEvent(QPaintEvent* event) override {
        if (cover) {
            QPainter(this).fillRect(event->rect(), *cover);
        } else {
            PaintDisplayOnWidget(*this, event->rect(), painter, view);
        }
        // The backing store's image can be reached only while the window paints.
        QPaintDevice* device = backingStore()->paintDevice();
        ASSERT_TRUE(device != nullptr && device->devType() == QInternal::Image);
        // A deep copy: a shared image would make the next paint draw into a copy of its own.
        shown = static_cast<QImage*>(device)->copy().convertToFormat(QImage::Format_RGB32);
    }

  private:
    DisplayPainter& painter;
    ViewState view;
};

class DisplayOutputTest : public ::testing::Test {
  protected:
    DisplayOutputTest() : engine(1000), painter(engine, settings) {
        engine.SetCapacity(4000);
        engine.SetSamplePeriod(0.001);
        engine.threshold = 0.1;
        engine.hysteresis = 0.01;
        // Passages of 200 values every 500 values.
        for (int i = 0; i < 4000; ++i) {
            engine.AddValue(i % 500 < 200 ? 0.3 : 0.02 + 0.01 * std::sin(i * 0.3));
        }
        view.displayMode = DisplayMode::LevelCrossing;
        view.showTimeInstants = view.showTimeDifferences = view.showObjectSpeed = true;
        // The chart then clips to its plot area and gives the clip back afterwards.
        settings.running = true;
    }

    AcquisitionSettings settings;
    MeasurementEngine engine;
    DisplayPainter painter;
    ViewState view;
};

// Shows the window and waits for its first paint.
void ShowAndWaitForPaint(ViewWidget& widget) {
    widget.show();
    for (int i = 0; i < 1000 && widget.shown.isNull(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    ASSERT_FALSE(widget.shown.isNull()) << "the window was never painted";
}

bool HasColor(const QImage& image, QRgb color) {
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if ((line[x] & 0xFFFFFF) == (color & 0xFFFFFF)) {
                return true;
            }
        }
    }
    return false;
}

int DifferingPixels(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(DisplayOutputTest, PartOfTheWindowRepaintsExactlyAsTheWholeWindowShowsIt) {
    ASSERT_GT(engine.risingCount, 3);
    ViewWidget widget(painter, view);
    widget.resize(900, 600);
    ShowAndWaitForPaint(widget);
    const QImage whole = widget.shown;
    EXPECT_TRUE(HasColor(whole, qRgb(0, 0, 255)));  // the signal
    EXPECT_TRUE(HasColor(whole, qRgb(255, 0, 0)));  // the threshold band
    // Run with QT_SCALE_FACTOR=2 the window has twice the pixels, drawn sharp.
    const int ratio = qRound(widget.devicePixelRatioF());
    EXPECT_EQ(whole.size(), QSize(900, 600) * ratio);
    EXPECT_EQ(ratio, qEnvironmentVariableIntValue("QT_SCALE_FACTOR") == 2 ? 2 : 1);
    const QRgb coverColour = qRgb(255, 0, 255);
    for (const QRect part : {QRect(300, 200, 250, 180), QRect(0, 250, 900, 120)}) {
        widget.cover = QColor(coverColour);
        widget.repaint();
        widget.cover.reset();
        widget.repaint(part);
        const QImage& shown = widget.shown;
        const QRect pixels(part.topLeft() * ratio, part.size() * ratio);
        // Qt steps a two-unit line that the repainted region cuts from where it is cut, and at
        // twice the pixels shades the edge of a cut glyph differently: a few cells may differ.
        // A layout taken from the repainted area instead of the window would move thousands.
        EXPECT_LE(DifferingPixels(shown.copy(pixels), whole.copy(pixels)), 8)
            << part.x() << ',' << part.y();
        // Nothing is drawn outside the region being repainted.
        int outside = 0;
        for (int y = 0; y < shown.height(); ++y) {
            for (int x = 0; x < shown.width(); ++x) {
                outside += !pixels.contains(x, y) && shown.pixel(x, y) != coverColour ? 1 : 0;
            }
        }
        EXPECT_EQ(outside, 0) << part.x() << ',' << part.y();
    }
}

TEST_F(DisplayOutputTest, ChartRepaintBetweenCrossingsShowsWhatAWholeRepaintShows) {
    ViewWidget widget(painter, view);
    widget.resize(900, 600);
    ShowAndWaitForPaint(widget);
    widget.repaint();
    // New values below the band: the signal moves on, the tables stay.
    for (int i = 0; i < 300; ++i) {
        engine.AddValue(0.02 + 0.01 * std::sin(i * 0.3));
    }
    const Rect client{0, 0, 900, 600};
    const Rect chart = painter.AreaChangedByNewValues(view, client);
    ASSERT_NE(chart, client);
    widget.repaint(QRect(chart.left, chart.top, chart.Width(), chart.Height()));
    ASSERT_FALSE(painter.RestOfScreenIsStale());
    const QImage chartOnly = widget.shown;
    widget.repaint();
    EXPECT_LE(DifferingPixels(chartOnly, widget.shown), 8);
}

TEST_F(DisplayOutputTest, EmptyHistoryLeavesTheWindowAsItWas) {
    engine.Reset();
    ViewWidget widget(painter, view);
    widget.resize(400, 300);
    widget.cover = QColor(Qt::magenta);
    ShowAndWaitForPaint(widget);
    widget.repaint();
    const QImage before = widget.shown;
    widget.cover.reset();
    widget.repaint();
    EXPECT_EQ(widget.shown, before);
}

// The bounds of the pixels darker than mid grey.
QRect DarkBounds(const QImage& image) {
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                bounds |= QRect(x, y, 1, 1);
            }
        }
    }
    return bounds;
}

// Before anything is measured the idle view says how to begin, in its middle; a running
// measurement without values yet leaves the window as it was (above).
TEST_F(DisplayOutputTest, IdleViewWithoutValuesShowsHowToBeginInItsMiddle) {
    engine.Reset();
    settings.running = false;
    ViewWidget widget(painter, view);
    widget.resize(1000, 400);
    widget.cover = QColor(Qt::magenta);
    ShowAndWaitForPaint(widget);
    widget.cover.reset();
    widget.repaint();
    EXPECT_FALSE(HasColor(widget.shown, qRgb(255, 0, 255)));
    // The backing store has the screen's pixels: twice as many each way on a high-density one.
    const int ratio = qRound(widget.devicePixelRatioF());
    ASSERT_EQ(widget.shown.size(), QSize(1000, 400) * ratio);
    const QRect text = DarkBounds(widget.shown);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_NEAR(text.center().x(), 500 * ratio, 20 * ratio);
    EXPECT_NEAR(text.center().y(), 200 * ratio, 20 * ratio);
    // Three lines of text, well inside the window.
    EXPECT_GT(text.height(), 3 * 12 * ratio);
    EXPECT_LT(text.height(), 200 * ratio);
}

TEST_F(DisplayOutputTest, PrintedPageShowsTheDisplayCentredInItsBox) {
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    if (pdftoppm.isEmpty()) {
        GTEST_SKIP() << "pdftoppm (poppler-utils) is not installed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString pdf = folder.filePath("page.pdf");
    for (QPageLayout::Orientation orientation : {QPageLayout::Portrait, QPageLayout::Landscape}) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), orientation,
                                          QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
        PrintDisplay(printer, painter, view);

        QProcess render;
        render.start(pdftoppm, {"-r", "50", "-png", "-singlefile", pdf, folder.filePath("page")});
        ASSERT_TRUE(render.waitForFinished(30000));
        ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();
        const QImage page(folder.filePath("page.png"));
        ASSERT_FALSE(page.isNull());

        // The flat black frame is the box: five sixths of the printable width (or three quarters
        // of that as height), centred on the page, since the margins are equal.
        const QRect box = DarkBounds(page);
        const double printableWidth = page.width() - 2 * 10 / 25.4 * 50;
        const double printableHeight = page.height() - 2 * 10 / 25.4 * 50;
        const double expectedWidth = printableWidth * 5 / 6;
        const double expectedHeight = std::min(printableHeight * 5 / 6, expectedWidth * 3 / 4);
        EXPECT_NEAR(box.width(), expectedWidth, 3) << orientation;
        EXPECT_NEAR(box.height(), expectedHeight, 3) << orientation;
        EXPECT_NEAR(box.center().x(), page.width() / 2.0, 2) << orientation;
        EXPECT_NEAR(box.center().y(), page.height() / 2.0, 2) << orientation;
        // Flat monochrome edges: the left side is one black line from top to bottom.
        EXPECT_EQ(qGray(page.pixel(box.left(), box.center().y())), 0);
        // SONOTIME_KEEP_PAGE=file.png keeps the portrait page for a look.
        if (orientation == QPageLayout::Portrait &&
            qEnvironmentVariableIsSet("SONOTIME_KEEP_PAGE")) {
            page.save(qEnvironmentVariable("SONOTIME_KEEP_PAGE"), "PNG");
        }
    }
}

TEST(ClipboardTextTest, DecimalSeparatorComesFromTheLocale) {
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::German, QLocale::Germany)), ',');
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::English, QLocale::UnitedStates)), '.');
    EXPECT_EQ(DecimalSeparatorOf(QLocale::c()), '.');
    // A separator without a single-byte form leaves the full stop.
    EXPECT_EQ(DecimalSeparatorOf(QLocale(QLocale::Arabic, QLocale::Egypt)), '.');
}

TEST_F(DisplayOutputTest, CopiedTableReachesTheClipboardWithTheSystemsSeparator) {
    const std::string text = CopyTableToClipboard(engine, ExportLayout::CrossingTable);
    EXPECT_EQ(text, BuildClipboardText(engine, ExportLayout::CrossingTable,
                                       DecimalSeparatorOf(QLocale::system())));
    EXPECT_TRUE(text.ends_with("\r\n  "));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    // Run with a German number locale, the decimals are commas.
    if (qgetenv("LC_NUMERIC").startsWith("de_")) {
        EXPECT_NE(text.find("0,"), std::string::npos);
        EXPECT_EQ(text.find('.'), std::string::npos);
    }
}

TEST_F(DisplayOutputTest, CopiedGatesTableReachesTheClipboardWithTheSystemsSeparator) {
    const std::vector<double> entriesA{1.0, 3.0};
    const std::vector<double> exitsA{1.05, 3.05};
    const std::vector<double> entriesB{1.5};
    const std::vector<double> exitsB{1.525};
    const GatePairing pairing =
        GatePairing::From({entriesA, exitsA}, {entriesB, exitsB}, 0.05, 0.5);
    const std::string text = CopyGatesTableToClipboard(pairing);
    EXPECT_EQ(text, BuildGatesTableText(pairing, TableFormat::Clipboard,
                                        DecimalSeparatorOf(QLocale::system())));
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), text);
    if (qgetenv("LC_NUMERIC").startsWith("de_")) {
        EXPECT_NE(text.find("\t1,5000\t0,5000\t"), std::string::npos) << text;
        EXPECT_EQ(text.find('.'), std::string::npos);
    }
}

}  // namespace
}  // namespace sonotime

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
