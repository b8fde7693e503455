#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ColumnSpans.h"
#include "DrawingFiles.h"
#include "Plot.h"
#include "QtDrawingSurface.h"
#include "SamplePlot.h"
#include "TextPictures.h"

namespace sonotime {
namespace {

const QRgb White = qRgb(255, 255, 255);
const QRgb Black = qRgb(0, 0, 0);

class QtDrawingSurfaceTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QGuiApplication::instance()) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            static int argc = 1;
            static char name[] = "platform_qt_tests";
            static char* argv[] = {name, nullptr};
            static QGuiApplication app(argc, argv);
        }
    }

    QImage image{200, 120, QImage::Format_RGB32};
    std::unique_ptr<QPainter> painter;
    std::unique_ptr<QtDrawingSurface> surface;

    void SetUp() override {
        surface.reset();
        painter.reset();
        image.fill(White);
        painter = std::make_unique<QPainter>(&image);
        surface = std::make_unique<QtDrawingSurface>(*painter);
    }

    // Finishes painting and answers the colour of one pixel.
    QRgb At(int x, int y) {
        if (painter->isActive()) {
            painter->end();
        }
        return image.pixel(x, y) | 0xFF000000u;
    }

    // The bounding box of everything that is not white.
    QRect Ink() {
        At(0, 0);
        QRect box;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixel(x, y) | 0xFF000000u) != White) {
                    box |= QRect(x, y, 1, 1);
                }
            }
        }
        return box;
    }
};

// A drawing done on a white 200 x 120 image, moved by `shift`.
QImage Drawn(const std::function<void(QtDrawingSurface&)>& drawing, QPoint shift = {}) {
    QImage target(200, 120, QImage::Format_RGB32);
    target.fill(White);
    QPainter painter(&target);
    painter.translate(shift);
    QtDrawingSurface surface(painter);
    drawing(surface);
    painter.end();
    return target;
}

// The same drawing as Qt draws it: through the surface on a picture, which keeps lines, shapes
// and edges as Qt's own calls, played onto a white 200 x 120 image.
QImage DrawnByQt(const std::function<void(QtDrawingSurface&)>& drawing) {
    QPicture picture;
    QPainter recorder(&picture);
    {
        QtDrawingSurface surface(recorder);
        drawing(surface);
    }
    recorder.end();
    QImage target(200, 120, QImage::Format_RGB32);
    target.fill(White);
    QPainter painter(&target);
    picture.play(&painter);
    painter.end();
    return target;
}

int DifferingCells(const QImage& a, const QImage& b) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            count += a.pixel(x, y) != b.pixel(x, y) ? 1 : 0;
        }
    }
    return count;
}

TEST_F(QtDrawingSurfaceTest, LinesLeaveTheirEndPointUndrawnInEveryDirection) {
    struct Line {
        Point from, to;
        std::optional<Point> beforeEnd;  // none where the line passes between two cells
    };
    const Line lines[] = {
        {{10, 10}, {20, 10}, Point{19, 10}},
        {{40, 10}, {30, 10}, Point{31, 10}},
        {{10, 20}, {10, 30}, Point{10, 29}},
        {{20, 40}, {20, 30}, Point{20, 31}},
        {{30, 30}, {40, 40}, Point{39, 39}},
        {{60, 60}, {50, 50}, Point{51, 51}},
        {{70, 60}, {90, 50}, {}},
        {{120, 60}, {100, 50}, {}},
        {{130, 10}, {140, 40}, {}},
        {{160, 40}, {150, 10}, {}},
    };
    for (const Line& line : lines) {
        SetUp();
        surface->MoveTo(line.from.x, line.from.y);
        surface->LineTo(line.to.x, line.to.y);
        EXPECT_EQ(At(line.from.x, line.from.y), Black) << line.from.x << ',' << line.from.y;
        if (line.beforeEnd) {
            EXPECT_EQ(At(line.beforeEnd->x, line.beforeEnd->y), Black)
                << line.to.x << ',' << line.to.y;
        }
        EXPECT_EQ(At(line.to.x, line.to.y), White) << line.to.x << ',' << line.to.y;
    }
    // A closed frame drawn with LineTo has all four corners.
    SetUp();
    surface->MoveTo(10, 10);
    surface->LineTo(10, 50);
    surface->LineTo(90, 50);
    surface->LineTo(90, 10);
    surface->LineTo(10, 10);
    for (QPoint corner : {QPoint(10, 10), QPoint(10, 50), QPoint(90, 50), QPoint(90, 10)}) {
        EXPECT_EQ(At(corner.x(), corner.y()), Black) << corner.x() << ',' << corner.y();
    }
}

TEST_F(QtDrawingSurfaceTest, PolylineJoinsItsPointsAndKeepsThePosition) {
    surface->MoveTo(5, 5);
    const Point points[] = {{10, 50}, {30, 50}, {30, 70}};
    surface->Polyline(points);
    surface->LineTo(5, 10);
    EXPECT_EQ(At(10, 50), Black);
    EXPECT_EQ(At(29, 50), Black);
    EXPECT_EQ(At(30, 60), Black);
    EXPECT_EQ(At(30, 70), White);
    EXPECT_EQ(At(5, 9), Black) << "the line starts at the position from before the polyline";
}

TEST_F(QtDrawingSurfaceTest, DensePolylineCoversEachColumnFromItsLowestToItsHighestPoint) {
    std::vector<Point> points;
    for (int x = 10; x < 20; ++x) {
        for (int y : {50, 20 + x, 80 + x, 40, 45}) {
            points.push_back({x, y});
        }
    }
    points.push_back({20, 45});
    surface->Polyline(points);
    for (int x = 10; x < 20; ++x) {
        EXPECT_EQ(At(x, 19 + x), White) << x;
        for (int y = 20 + x; y <= 80 + x; ++y) {
            ASSERT_EQ(At(x, y), Black) << x << ',' << y;
        }
        EXPECT_EQ(At(x, 81 + x), White) << x;
    }
    EXPECT_EQ(At(20, 45), White) << "the last point stays undrawn";
}

// A long signal is drawn cell for cell as Qt draws the lines of its columns one by one, and
// differs from Qt's lines through all of its points only where a line to the next column
// splits its cells between the two columns one cell apart. The columns of a quiet signal are
// short, those of a loud one fill the height.
TEST_F(QtDrawingSurfaceTest, LongSignalIsTheLinesOfItsColumnsAsQtDrawsThem) {
    for (const double noise : {8.0, 45.0}) {
        std::vector<Point> points;
        for (int k = 0; k < 4000; ++k) {
            points.push_back({5 + k / 21, 60 + static_cast<int>(50 * std::sin(k * 0.004) +
                                                                noise * std::sin(k * 1.3))});
        }
        const QImage signal = Drawn([&](QtDrawingSurface& s) { s.Polyline(points); });
        std::vector<CellLine> lines;
        ColumnSpans(points, lines);
        const QImage columnLines = Drawn([&](QtDrawingSurface& s) {
            for (const CellLine& line : lines) {
                s.MoveTo(line.from.x, line.from.y);
                s.LineTo(line.to.x, line.to.y);
            }
        });
        EXPECT_EQ(signal, columnLines) << noise;
        const QImage everyLine = Drawn([&](QtDrawingSurface& s) {
            s.MoveTo(points[0].x, points[0].y);
            for (const Point& point : points) {
                s.LineTo(point.x, point.y);
            }
        });
        int ink = 0;
        for (int y = 0; y < everyLine.height(); ++y) {
            for (int x = 0; x < everyLine.width(); ++x) {
                ink += everyLine.pixel(x, y) != White ? 1 : 0;
            }
        }
        EXPECT_GT(ink, 1000) << noise;
        EXPECT_LT(DifferingCells(signal, everyLine), ink / 50) << noise;
    }
}

// A square wave's columns share most of their rows, which are then drawn as one row repeated:
// the cells are those of the lines of its columns, on an image and through a moved painter.
TEST_F(QtDrawingSurfaceTest, SquareWaveIsTheLinesOfItsColumns) {
    std::vector<Point> points;
    for (int k = 0; k < 8000; ++k) {
        points.push_back({2 + k / 45, (k % 100 < 30 ? 15 : 100) + (k * 7919) % 5});
    }
    std::vector<CellLine> lines;
    ColumnSpans(points, lines);
    for (const QPoint shift : {QPoint(0, 0), QPoint(3, -4)}) {
        const QImage signal = Drawn(
            [&](QtDrawingSurface& s) {
                s.SelectPen(Pen{PenSolid, 1, 0x0000FF});
                s.Polyline(points);
            },
            shift);
        const QImage columnLines = Drawn(
            [&](QtDrawingSurface& s) {
                s.SelectPen(Pen{PenSolid, 1, 0x0000FF});
                for (const CellLine& line : lines) {
                    s.MoveTo(line.from.x, line.from.y);
                    s.LineTo(line.to.x, line.to.y);
                }
            },
            shift);
        EXPECT_EQ(signal, columnLines) << shift.x();
    }
}

// The filler gives the cells of its rectangles, each band of rows repeated, made of wider
// rectangles or left as it is: a pendulum's alternating times (columns in threes, two of them
// tall), a loud signal (most columns from top to bottom), a noisy zigzag (columns of any height)
// and touching rectangles, on an image and through a moved painter.
TEST_F(QtDrawingSurfaceTest, ColumnFillerGivesTheCellsOfItsRectanglesHoweverItFillsABand) {
    struct FillCase {
        const char* name;
        std::vector<Rect> rects;
    };
    std::vector<FillCase> cases = {{"alternating times", {}},
                                   {"loud signal", {}},
                                   {"noisy zigzag", {}},
                                   {"touching rectangles", {{10, 20, 60, 90}, {60, 20, 90, 90}}}};
    for (int x = 5; x < 195; ++x) {
        cases[0].rects.push_back(x % 3 == 2 ? Rect{x, 50, x + 1, 80} : Rect{x, 8, x + 1, 112});
        cases[1].rects.push_back(x % 7 == 0 ? Rect{x, 30, x + 1, 40} : Rect{x, 5, x + 1, 115});
        const int top = 10 + (x * 7919) % 90;
        cases[2].rects.push_back({x, top, x + 1, top + 5 + (x * 104729) % 20});
    }
    for (const FillCase& c : cases) {
        for (const QPoint shift : {QPoint(0, 0), QPoint(3, -4)}) {
            QImage byFiller(200, 120, QImage::Format_RGB32);
            QImage byRects = byFiller;
            byFiller.fill(White);
            byRects.fill(White);
            QPainter fillerPainter(&byFiller);
            fillerPainter.translate(shift);
            ColumnFiller filler;
            for (int paint = 0; paint < 2; ++paint) {
                filler.Fill(fillerPainter, c.rects, QColor(0, 0, 255));
            }
            fillerPainter.end();
            QPainter rectsPainter(&byRects);
            rectsPainter.translate(shift);
            for (const Rect& r : c.rects) {
                rectsPainter.fillRect(QRect(r.left, r.top, r.Width(), r.Height()),
                                      QColor(0, 0, 255));
            }
            rectsPainter.end();
            EXPECT_EQ(byFiller, byRects) << c.name << " by " << shift.x();
        }
    }
}

// Upright and level lines of a two-unit pen are filled, not stroked: the cells are those that
// Qt strokes, whichever way the line runs, on a moved painter too.
TEST_F(QtDrawingSurfaceTest, LevelAndUprightTwoUnitLinesCoverTheCellsQtStrokes) {
    const QLine lines[] = {{20, 30, 90, 30},  {90, 31, 20, 31}, {40, 10, 40, 100},
                           {41, 100, 41, 10}, {5, 5, 6, 5},     {7, 9, 7, 8}};
    const Pen pen{PenSolid, 2, 0x0000FF};
    for (const QPoint shift : {QPoint(0, 0), QPoint(3, -4)}) {
        for (const QLine& line : lines) {
            const QImage filled = Drawn(
                [&](QtDrawingSurface& s) {
                    s.SelectPen(pen);
                    s.MoveTo(line.x1(), line.y1());
                    s.LineTo(line.x2(), line.y2());
                },
                shift);
            QImage stroked(filled.size(), QImage::Format_RGB32);
            stroked.fill(White);
            QPainter qt(&stroked);
            qt.translate(shift);
            qt.setPen(ToQPen(pen));
            qt.drawLine(QLineF(line));
            qt.end();
            EXPECT_EQ(filled, stroked) << line.x1() << ',' << line.y1() << '-' << line.x2() << ','
                                       << line.y2() << " by " << shift.x();
        }
    }
}

// Slanting lines of a two-unit pen, as the crossing plots join their points, are filled as
// runs of cells: they differ from Qt's stroke only in cells at their edge, where a cell's centre
// lies within a hair of the pen's rectangle, and in few of them. On a scaled painter Qt strokes
// them itself.
TEST_F(QtDrawingSurfaceTest, SlantingTwoUnitLinesDifferFromQtsStrokeOnlyAtTheirEdge) {
    std::vector<QLine> lines;
    for (int k = 0; k < 60; ++k) {
        const int x = 10 + (k * 37) % 180;
        const int y = 10 + (k * 53) % 100;
        lines.emplace_back(x, y, 10 + (k * 91 + 7) % 180, 10 + (k * 29 + 11) % 100);
        lines.emplace_back(x, y, x + k % 7 - 3, y + (k * 3) % 11 - 5);
    }
    const Pen pen{PenSolid, 2, 0x0000FF};
    int ink = 0;
    int differing = 0;
    for (const QLine& line : lines) {
        if (line.dx() == 0 || line.dy() == 0) {
            continue;
        }
        const auto drawing = [&](QtDrawingSurface& s) {
            s.SelectPen(pen);
            s.MoveTo(line.x1(), line.y1());
            s.LineTo(line.x2(), line.y2());
        };
        const QImage filled = Drawn(drawing);
        const QImage stroked = DrawnByQt(drawing);
        for (int y = 1; y + 1 < filled.height(); ++y) {
            for (int x = 1; x + 1 < filled.width(); ++x) {
                ink += stroked.pixel(x, y) != White ? 1 : 0;
                if (filled.pixel(x, y) == stroked.pixel(x, y)) {
                    continue;
                }
                ++differing;
                const auto inkedInBoth = [&](int cx, int cy) {
                    return filled.pixel(cx, cy) != White && stroked.pixel(cx, cy) != White;
                };
                EXPECT_TRUE(inkedInBoth(x - 1, y) || inkedInBoth(x + 1, y) ||
                            inkedInBoth(x, y - 1) || inkedInBoth(x, y + 1))
                    << x << ',' << y << " of " << line.x1() << ',' << line.y1() << '-' << line.x2()
                    << ',' << line.y2();
            }
        }
    }
    EXPECT_GT(ink, 5000);
    EXPECT_LT(differing, ink / 100) << differing << " of " << ink;

    QImage scaled(400, 240, QImage::Format_RGB32);
    QImage expected = scaled;
    scaled.fill(White);
    expected.fill(White);
    QPainter large(&scaled);
    large.scale(2, 2);
    QtDrawingSurface surface(large);
    surface.SelectPen(pen);
    QPainter qt(&expected);
    qt.scale(2, 2);
    qt.setPen(ToQPen(pen));
    for (const QLine& line : lines) {
        surface.MoveTo(line.x1(), line.y1());
        surface.LineTo(line.x2(), line.y2());
        if (line.p1() != line.p2()) {
            qt.drawLine(QLineF(line));
        }
    }
    large.end();
    qt.end();
    EXPECT_EQ(scaled, expected);
}

// Marks are copied from a picture of the first mark of their shape: each copy has the cells Qt
// draws for the shape at its place, also where an edge of the image or a clip cuts it, for
// shapes and colours that take turns.
TEST_F(QtDrawingSurfaceTest, MarksAreTheCellsQtDrawsForTheirShape) {
    const auto marks = [](QtDrawingSurface& s) {
        for (int k = 0; k < 40; ++k) {
            const int x = -4 + (k * 23) % 210;
            const int y = -6 + (k * 17) % 130;
            if (k == 20) {
                s.SelectClipRect(Rect{30, 20, 150, 90});
            }
            s.SelectPen(Pen{PenSolid, 1, k % 3 == 0 ? 0x000000u : 0x0000FFu});
            s.SelectBrush(Brush{k % 3 == 0 ? 0x000000u : 0x00FF00u});
            if (k % 4 < 2) {
                const Point triangle[] = {{x + 6, y + 18}, {x, y}, {x - 6, y + 18}};
                s.Polygon(triangle);
            } else {
                const Point diamond[] = {{x - 5, y}, {x, y + 5}, {x + 5, y}, {x, y - 5}};
                s.Polygon(diamond);
            }
        }
    };
    EXPECT_EQ(Drawn(marks), DrawnByQt(marks));
}

// Level and upright one-pixel lines, such as a plot's grid and ticks and the rings of sunken
// and flat edges, are filled where a unit is a pixel: the cells of the lines Qt draws for them,
// whichever way they run, and for narrow and small rectangles too.
TEST_F(QtDrawingSurfaceTest, ThinStraightLinesAndEdgesAreTheCellsOfQtsLines) {
    const auto edges = [](QtDrawingSurface& s) {
        const QLine lines[] = {{10, 115, 190, 115}, {190, 117, 10, 117}, {5, 10, 5, 110},
                               {7, 110, 7, 10},     {3, 3, 4, 3},        {197, 8, 197, 7}};
        for (const QLine& line : lines) {
            s.SelectPen(Pen{PenSolid, 1, line.x1() < 100 ? 0x0000FFu : 0x000000u});
            s.MoveTo(line.x1(), line.y1());
            s.LineTo(line.x2(), line.y2());
        }
        const Rect rects[] = {{10, 10, 60, 40}, {70, 10, 71, 30},   {80, 10, 82, 12},
                              {90, 10, 93, 13}, {100, 10, 140, 11}, {150, 5, 195, 55}};
        for (const Rect& r : rects) {
            s.DrawEdge(r, EdgeForm::Sunken);
            s.DrawEdge(Rect{r.left, r.top + 60, r.right, r.bottom + 60}, EdgeForm::Flat);
        }
    };
    EXPECT_EQ(Drawn(edges), DrawnByQt(edges));
}

TEST_F(QtDrawingSurfaceTest, RectangleOfATwoUnitPenCoversTheCellsQtStrokes) {
    for (const QRect cells :
         {QRect(20, 30, 3, 3), QRect(50, 40, 5, 4), QRect(90, 20, 12, 9), QRect(120, 60, 4, 7)}) {
        SetUp();
        surface->SelectPen(Pen{PenSolid, 2, 0x0000FF});
        surface->SelectBrush(Brush{0x00FF00});
        surface->Rectangle(cells.left(), cells.top(), cells.right() + 1, cells.bottom() + 1);
        At(0, 0);
        QImage expected(image.size(), QImage::Format_RGB32);
        expected.fill(White);
        QPainter reference(&expected);
        QPen pen(QColor(255, 0, 0), 2);
        pen.setCapStyle(Qt::SquareCap);
        pen.setJoinStyle(Qt::MiterJoin);
        reference.setPen(pen);
        reference.setBrush(QColor(0, 255, 0));
        reference.drawRect(cells.adjusted(0, 0, -1, -1));
        reference.end();
        EXPECT_EQ(image, expected) << cells.width() << 'x' << cells.height();
    }
}

// Texts on screens and images are copied from pictures kept across paints: they look as Qt
// writes them, also where a rectangle cuts them.
TEST_F(QtDrawingSurfaceTest, TextFromItsPictureLooksAsQtWritesIt) {
    const Font font{40, 0, FontWeightNormal, "Arial"};
    const QImage pictures = Drawn([&](QtDrawingSurface& s) {
        s.SelectFont(font);
        s.SetBkMode(BackgroundMode::Transparent);
        s.TextOut(10, 10, "0.4627");
        s.DrawText("12.3456", Rect{20, 60, 120, 90}, TextLeft);
    });
    QImage written(200, 120, QImage::Format_RGB32);
    written.fill(White);
    QPainter qt(&written);
    qt.setFont(ToQFont(font));
    const int ascent = QFontMetrics(qt.font(), &written).ascent();
    qt.drawText(QPoint(10, 10 + ascent), "0.4627");
    qt.setClipRect(QRect(20, 60, 100, 30));
    qt.drawText(QPoint(20, 60 + ascent), "12.3456");
    qt.end();
    EXPECT_EQ(DifferingCells(pictures, written), 0);
}

// Over an opaque background, as a table's digits are, a text that stays inside its cell is one
// opaque picture of the cell, and one whose glyphs reach beyond it is the background and the
// transparent picture: either way the cells of Qt's filling the cell and writing the text, also
// where a rectangle cuts them.
TEST_F(QtDrawingSurfaceTest, TextOverAnOpaqueBackgroundLooksAsQtWritesIt) {
    const Font font{40, 0, FontWeightNormal, "Arial"};
    const QColor background(0xFF, 0xFF, 0x00);
    for (const char* text : {"0.4627", "_j_"}) {
        const Rect box{20, 60, 100, 90};
        const QImage pictures = Drawn([&](QtDrawingSurface& s) {
            s.SelectFont(font);
            s.SetBkColor(0x00FFFF);
            s.TextOut(10, 10, text);
            s.DrawText(text, box, TextRight);
        });
        QImage written(200, 120, QImage::Format_RGB32);
        written.fill(White);
        QPainter qt(&written);
        qt.setFont(ToQFont(font));
        const QFontMetrics metrics(qt.font(), &written);
        const QSize cell(metrics.horizontalAdvance(text), metrics.ascent() + metrics.descent());
        qt.fillRect(QRect(QPoint(10, 10), cell), background);
        qt.drawText(QPoint(10, 10 + metrics.ascent()), text);
        const QPoint right(box.right - cell.width(), box.top);
        qt.setClipRect(QRect(20, 60, 80, 30));
        qt.fillRect(QRect(right, cell), background);
        qt.drawText(right + QPoint(0, metrics.ascent()), text);
        qt.end();
        EXPECT_EQ(DifferingCells(pictures, written), 0) << text;
    }
    TextPictures pictures;
    QImage device(10, 10, QImage::Format_RGB32);
    const QFont qfont = ToQFont(font);
    pictures.Select(qfont, QFontMetrics(qfont, &device), 0, 1);
    EXPECT_FALSE(pictures.Opaque("0.4627", 0x00FFFF).isNull());
    EXPECT_TRUE(pictures.Opaque("_j_", 0x00FFFF).isNull());
}

// A page shown small, as print preview shows it, keeps the rules of the table and the edges of
// a signal: they are lines of one pixel at any scale, not fills of one printer dot.
TEST_F(QtDrawingSurfaceTest, PageShownSmallKeepsItsRulesAndSignalEdges) {
    QPicture page;
    QPainter paper(&page);
    QtDrawingSurface surface(paper, true);
    surface.DrawEdge(Rect{0, 0, 2400, 1200}, EdgeForm::Flat);
    std::vector<Point> signal;
    for (int k = 0; k < 12000; ++k) {
        signal.push_back({100 + k / 10, (k + 5) % 4000 < 2000 ? 100 : 1100});
    }
    surface.Polyline(signal);
    paper.end();
    QImage shown(200, 100, QImage::Format_RGB32);
    shown.fill(White);
    QPainter preview(&shown);
    preview.scale(1 / 12.0, 1 / 12.0);
    page.play(&preview);
    preview.end();
    const auto darkRows = [&](int x) {
        int rows = 0;
        for (int y = 10; y < 90; ++y) {
            rows += qGray(shown.pixel(x, y)) < 128 ? 1 : 0;
        }
        return rows;
    };
    EXPECT_EQ(darkRows(0), 80) << "the left rule";
    EXPECT_EQ(darkRows(shown.width() - 1), 80) << "the right rule";
    int edges = 0;
    for (int x = 10; x < 190; ++x) {
        edges += darkRows(x) == 80 ? 1 : 0;
    }
    EXPECT_GE(edges, 6) << "the signal's rising and falling edges";
}

TEST_F(QtDrawingSurfaceTest, ShapesCoverLeftToRightMinusOne) {
    surface->SelectPen(Pen{PenSolid, 1, 0x000000});
    surface->SelectBrush(Brush{0x0000FF});
    surface->Rectangle(10, 10, 20, 15);
    surface->Ellipse(40, 10, 49, 19);
    surface->Rectangle(70, 20, 60, 10);  // corners given the other way round, as bars do
    EXPECT_EQ(At(10, 10), Black);
    EXPECT_EQ(At(19, 14), Black);
    EXPECT_EQ(At(20, 14), White);
    EXPECT_EQ(At(19, 15), White);
    EXPECT_EQ(At(15, 12), qRgb(255, 0, 0));
    EXPECT_EQ(At(44, 10), Black);
    EXPECT_EQ(At(44, 18), Black);
    EXPECT_EQ(At(44, 19), White);
    EXPECT_EQ(At(48, 14), Black);
    EXPECT_EQ(At(49, 14), White);
    EXPECT_EQ(At(44, 14), qRgb(255, 0, 0));
    EXPECT_EQ(At(60, 10), Black);
    EXPECT_EQ(At(69, 19), Black);
    EXPECT_EQ(At(70, 19), White);
}

TEST_F(QtDrawingSurfaceTest, ShapesOfOneCellAreOneCell) {
    surface->SelectPen(Pen{PenSolid, 1, 0x00FF00});
    surface->Ellipse(100, 100, 101, 101);
    surface->Rectangle(110, 100, 111, 101);
    const Point triangle[] = {{120, 100}, {120, 100}, {120, 100}};
    surface->Polygon(triangle);
    EXPECT_EQ(Ink(), QRect(QPoint(100, 100), QPoint(120, 100)));
    EXPECT_EQ(At(100, 100), qRgb(0, 255, 0));
    EXPECT_EQ(At(101, 100), White);
    EXPECT_EQ(At(110, 100), qRgb(0, 255, 0));
    EXPECT_EQ(At(120, 100), qRgb(0, 255, 0));
}

TEST_F(QtDrawingSurfaceTest, PolygonsAreOutlinedAndFilled) {
    surface->SelectPen(Pen{PenSolid, 1, 0x000000});
    surface->SelectBrush(Brush{0xFF0000});
    const Point triangle[] = {{70, 90}, {50, 10}, {30, 90}};
    surface->Polygon(triangle);
    EXPECT_EQ(At(50, 60), qRgb(0, 0, 255));
    EXPECT_EQ(At(50, 90), Black);
    EXPECT_EQ(At(50, 10), Black);
}

TEST_F(QtDrawingSurfaceTest, StyledPensLeaveGapsThatOpaqueModeFills) {
    surface->SetBkColor(0x00FF00);
    surface->SelectPen(Pen{PenDot, 1, 0x000000});
    surface->SetBkMode(BackgroundMode::Transparent);
    surface->MoveTo(0, 10);
    surface->LineTo(60, 10);
    surface->SetBkMode(BackgroundMode::Opaque);
    surface->MoveTo(0, 20);
    surface->LineTo(60, 20);
    int transparentGaps = 0;
    int opaqueGaps = 0;
    for (int x = 0; x < 60; ++x) {
        transparentGaps += At(x, 10) == White;
        opaqueGaps += At(x, 20) == qRgb(0, 255, 0);
    }
    EXPECT_GT(transparentGaps, 15);
    EXPECT_EQ(opaqueGaps, transparentGaps);
}

TEST_F(QtDrawingSurfaceTest, FontsAreSizedByTheirCellHeight) {
    for (int height : {13, 17, 40}) {
        surface->SelectFont(Font{height, 0, FontWeightNormal, "Swiss"});
        const Size extent = surface->GetTextExtent("8");
        EXPECT_NEAR(extent.cy, height, 1) << height;
        EXPECT_NEAR(extent.cx, height / 2, height / 5) << height;
        EXPECT_NEAR(surface->GetTextExtent("88").cx, 2 * extent.cx, 1);
    }
    EXPECT_EQ(QFontInfo(ToQFont(Font{20, 0, 400, "Arial"})).family(), "Liberation Sans");
    const QString swiss = QFontInfo(ToQFont(Font{20, 0, 400, "Swiss"})).family();
    EXPECT_TRUE(swiss == "Liberation Sans" || swiss == "DejaVu Sans") << swiss.toStdString();
}

TEST_F(QtDrawingSurfaceTest, TextStartsAtTheTopLeftOfItsCellAndRunsAlongItsRotation) {
    surface->SetBkMode(BackgroundMode::Transparent);
    surface->SelectFont(Font{20, 0, FontWeightNormal, "Swiss"});
    const Size extent = surface->GetTextExtent("Time");
    surface->TextOut(20, 30, "Time");
    const QRect across = Ink();
    EXPECT_TRUE(QRect(20, 30, extent.cx, extent.cy).contains(across))
        << across.x() << ',' << across.y();
    EXPECT_GT(across.width(), extent.cx * 3 / 4);

    SetUp();
    surface->SetBkMode(BackgroundMode::Transparent);
    surface->SelectFont(Font{20, 900, FontWeightNormal, "Swiss"});
    surface->TextOut(20, 100, "Time");
    const QRect upwards = Ink();
    EXPECT_TRUE(QRect(20, 100 - extent.cx, extent.cy, extent.cx + 1).contains(upwards));
    EXPECT_GT(upwards.height(), extent.cx * 3 / 4);
}

TEST_F(QtDrawingSurfaceTest, TextInARectangleIsPlacedByTheFlags) {
    surface->SetBkMode(BackgroundMode::Transparent);
    surface->SelectFont(Font{20, 0, FontWeightNormal, "Swiss"});
    const Size extent = surface->GetTextExtent("8");
    surface->DrawText("8", Rect{0, 0, 200, 120}, TextCenter | TextVCenter | TextSingleLine);
    const QRect centred = Ink();
    EXPECT_NEAR(centred.center().x(), 100, 2);
    EXPECT_NEAR(centred.center().y(), 60, extent.cy / 4);

    SetUp();
    surface->SetBkMode(BackgroundMode::Transparent);
    surface->SelectFont(Font{20, 0, FontWeightNormal, "Swiss"});
    surface->DrawText("8", Rect{0, 0, 200, 120}, TextRight | TextVCenter);
    const QRect right = Ink();
    EXPECT_GE(right.right(), 200 - extent.cx);
    EXPECT_LT(right.bottom(), extent.cy) << "vertical centring needs a single line";
}

// A text is cut at its rectangle, its glyphs and its opaque background alike; one that fits
// is drawn whole.
TEST_F(QtDrawingSurfaceTest, TextIsCutAtItsRectangle) {
    const Rect tight{40, 30, 70, 50};
    const Rect roomy{20, 60, 180, 110};
    surface->SetBkColor(0x00FFFF);
    surface->SelectFont(Font{30, 0, FontWeightNormal, "Swiss"});
    surface->DrawText("88888", tight, TextLeft);
    EXPECT_EQ(Ink(), QRect(QPoint(40, 30), QPoint(69, 49)));
    SetUp();
    surface->SelectFont(Font{30, 0, FontWeightNormal, "Swiss"});
    surface->DrawText("8", roomy, TextCenter);
    const QRect whole = Ink();
    EXPECT_TRUE(QRect(QPoint(20, 60), QPoint(179, 109)).contains(whole));
    EXPECT_GT(whole.height(), 15);
}

TEST_F(QtDrawingSurfaceTest, SunkenEdgeHasTwoRingsAndTheFlatFormOne) {
    const EdgeColors colors{QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3), QColor(4, 4, 4)};
    QtDrawingSurface edges(*painter, false, colors);
    edges.DrawEdge(Rect{10, 10, 50, 40}, EdgeForm::Sunken);
    edges.DrawEdge(Rect{100, 10, 140, 40}, EdgeForm::Flat);
    EXPECT_EQ(At(10, 10), qRgb(1, 1, 1));  // outer top left: shadow
    EXPECT_EQ(At(30, 10), qRgb(1, 1, 1));
    EXPECT_EQ(At(49, 39), qRgb(2, 2, 2));  // outer bottom right: highlight
    EXPECT_EQ(At(49, 10), qRgb(2, 2, 2));
    EXPECT_EQ(At(11, 20), qRgb(3, 3, 3));  // inner top left: dark shadow
    EXPECT_EQ(At(48, 20), qRgb(4, 4, 4));  // inner bottom right: light
    EXPECT_EQ(At(12, 20), White);
    EXPECT_EQ(At(50, 20), White);
    EXPECT_EQ(At(100, 10), Black);
    EXPECT_EQ(At(139, 39), Black);
    EXPECT_EQ(At(101, 20), White);
}

TEST_F(QtDrawingSurfaceTest, ClipRectangleExcludesRightAndBottom) {
    EXPECT_EQ(surface->GetClipBox(), (Rect{0, 0, 200, 120}));
    surface->SelectClipRect(Rect{10, 10, 50, 40});
    EXPECT_EQ(surface->GetClipBox(), (Rect{10, 10, 50, 40}));
    surface->FillSolidRect(Rect{0, 0, 200, 120}, 0x000000);
    EXPECT_EQ(Ink(), QRect(QPoint(10, 10), QPoint(49, 39)));

    // A clip that the painter brought along bounds the drawing as well.
    SetUp();
    painter->setClipRect(QRect(5, 6, 30, 40));
    QtDrawingSurface clipped(*painter);
    EXPECT_EQ(clipped.GetClipBox(), (Rect{5, 6, 35, 46}));
}

TEST_F(QtDrawingSurfaceTest, RendersAPlotOnAnImage) {
    const double y[] = {0, 1, 0.5, 2};
    Plot plot(surface.get(), Rect{0, 0, 200, 120});
    plot.AddSeriesEven(4, 0, 1, y, StyleLines | StyleSquare, 0x0000FF);
    ASSERT_EQ(plot.Render(), 1);
    const Point last{plot.DataToDeviceX(3), plot.DataToDeviceY(2)};
    EXPECT_EQ(At(last.x, last.y), qRgb(255, 0, 0));
    EXPECT_EQ(At(plot.plotRect.left, plot.plotRect.top + 20), Black) << "the frame";
}

TEST_F(QtDrawingSurfaceTest, WritesTheSamplePlotToFiles) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    int rendered = 0;
    const auto draw = [&](DrawingSurface& s, const Rect& area) {
        rendered += DrawSamplePlot(s, area);
    };
    EXPECT_EQ(WritePng(folder.filePath("plot.png"), QSize(800, 500), 0xFFFFFF, draw), "");
    EXPECT_EQ(WriteSvg(folder.filePath("plot.svg"), QSize(800, 500), 0xFFFFFF, draw), "");
    EXPECT_EQ(WritePdf(folder.filePath("plot.pdf"), draw), "");
    EXPECT_EQ(rendered, 3);

    QImage png(folder.filePath("plot.png"));
    EXPECT_EQ(png.size(), QSize(800, 500));
    QFile svg(folder.filePath("plot.svg"));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QByteArray svgText = svg.readAll();
    EXPECT_TRUE(svgText.contains("<svg"));
    EXPECT_TRUE(svgText.contains("Amplitude"));
    QFile pdf(folder.filePath("plot.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5) == "%PDF-");

    const QString missing = folder.filePath("no/such/folder/plot.png");
    const QString message = WritePng(missing, QSize(800, 500), 0xFFFFFF, draw);
    EXPECT_TRUE(message.contains(missing)) << message.toStdString();
    EXPECT_TRUE(WriteSvg(folder.filePath("no/such/plot.svg"), QSize(80, 50), 0, draw)
                    .contains("does not exist"));
    EXPECT_TRUE(WritePdf(folder.filePath("no/such/plot.pdf"), draw).contains("does not exist"));
    EXPECT_FALSE(WritePng(folder.filePath("empty.png"), QSize(0, 50), 0, draw).isEmpty());
}

TEST_F(QtDrawingSurfaceTest, DrawsOnAPrinter) {
    QTemporaryDir folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("page.pdf"));
    QPainter page(&printer);
    QtDrawingSurface paper(page, true);
    EXPECT_TRUE(paper.IsPrinting());
    const Rect area = paper.GetClipBox();
    EXPECT_GT(area.Width(), 2000) << "printer dots";
    EXPECT_EQ(DrawSamplePlot(paper, area), 1);
    page.end();
    EXPECT_GT(QFile(folder.filePath("page.pdf")).size(), 1000);
}

}  // namespace
}  // namespace sonotime
