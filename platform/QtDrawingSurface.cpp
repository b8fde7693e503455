#include "QtDrawingSurface.h"

#include <QFontMetrics>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPoint>
#include <QPolygon>
#include <QRect>
#include <QRegion>
#include <algorithm>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace sonotime {
namespace {

// The cells from (left, top) to (right - 1, bottom - 1), whichever way round the corners come.
QRect Cells(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom) {
    if (left > right) {
        std::swap(left, right);
    }
    if (top > bottom) {
        std::swap(top, bottom);
    }
    return QRect(left, top, right - left, bottom - top);
}

QString ToQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QStringList FamiliesFor(const std::string& face) {
    if (face == "Swiss") {
        return {"Liberation Sans", "DejaVu Sans"};
    }
    if (face == "Arial") {
        return {"Liberation Sans"};
    }
    return {QString::fromStdString(face)};
}

QFont BaseFont(const Font& font) {
    QFont q;
    q.setFamilies(FamiliesFor(font.face));
    q.setStyleHint(font.face == "Swiss" || font.face == "Arial" ? QFont::SansSerif
                                                                : QFont::AnyStyle);
    const int weight = font.weight <= 0 ? FontWeightNormal : std::clamp(font.weight, 1, 1000);
    q.setWeight(static_cast<QFont::Weight>(weight));
    return q;
}

// Fonts are asked for by their cell height (ascent plus descent) while Qt sizes them by the em;
// the ratio of the two is a property of the typeface, measured once per face and weight.
double CellHeightPerPixel(const Font& font) {
    static std::mutex mutex;
    static std::map<std::pair<std::string, int>, double> ratios;
    std::lock_guard lock(mutex);
    const auto key = std::make_pair(font.face, font.weight);
    auto found = ratios.find(key);
    if (found != ratios.end()) {
        return found->second;
    }
    constexpr int reference = 200;
    QFont q = BaseFont(font);
    q.setPixelSize(reference);
    const QFontMetricsF metrics(q);
    const double cell = metrics.ascent() + metrics.descent();
    const double ratio = cell > 0 ? cell / reference : 1.0;
    ratios.emplace(key, ratio);
    return ratio;
}

// Dash patterns in pen widths: dashes, dots, dash-dot and dash-dot-dot.
QList<qreal> DashPattern(std::int32_t style) {
    switch (style) {
        case PenDash:
            return {18, 6};
        case PenDot:
            return {3, 3};
        case PenDashDot:
            return {9, 6, 3, 6};
        case PenDashDotDot:
            return {9, 3, 3, 3, 3, 3};
        default:
            return {};
    }
}

constexpr std::int32_t PenNull = 5;

}  // namespace

QColor ToQColor(Color color) {
    return QColor(RedOf(color), GreenOf(color), BlueOf(color));
}

EdgeColors EdgeColors::FromPalette(const QPalette& palette) {
    return {palette.color(QPalette::Dark), palette.color(QPalette::Light),
            palette.color(QPalette::Shadow), palette.color(QPalette::Midlight)};
}

EdgeColors EdgeColors::Default() {
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        return FromPalette(QGuiApplication::palette());
    }
    return {QColor(0x80, 0x80, 0x80), QColor(0xFF, 0xFF, 0xFF), QColor(0x40, 0x40, 0x40),
            QColor(0xE3, 0xE3, 0xE3)};
}

QtDrawingSurface::QtDrawingSurface(QPainter& painter, bool printing, EdgeColors edgeColors)
    : painter(painter), printing(printing), edgeColors(std::move(edgeColors)) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    ApplyPen();
    painter.setBrush(ToQColor(brush.color));
    qfont = ToQFont(font);
    painter.setFont(qfont);
    painter.setBackground(ToQColor(bkColor));
    painter.setBackgroundMode(Qt::OpaqueMode);
}

QFont QtDrawingSurface::ToQFont(const Font& request) {
    QFont q = BaseFont(request);
    const int height = std::max(request.height, 1);
    q.setPixelSize(std::max(1, static_cast<int>(height / CellHeightPerPixel(request) + 0.5)));
    return q;
}

void QtDrawingSurface::ApplyPen() {
    if (pen.style == PenNull) {
        painter.setPen(Qt::NoPen);
        return;
    }
    QPen q(ToQColor(pen.color));
    const int width = std::max(pen.width, 1);
    q.setWidth(width);
    if (width == 1) {
        // A flat cap leaves the end point of a thin line undrawn.
        q.setCosmetic(true);
        q.setCapStyle(Qt::FlatCap);
        q.setJoinStyle(Qt::MiterJoin);
        const QList<qreal> pattern = DashPattern(pen.style);
        if (!pattern.isEmpty()) {
            q.setDashPattern(pattern);
        }
    } else if (width <= 3) {
        // Wide pens are solid, whatever style they were asked with. At two or three units a
        // round end covers the same cells as a square one, and the square end lets Qt draw
        // the line with its fast rasterizer instead of stroking curves: the crossing plots'
        // lines and squares cost a tenth.
        q.setCapStyle(Qt::SquareCap);
        q.setJoinStyle(Qt::MiterJoin);
    } else {
        // Wider pens are solid with round ends and joins.
        q.setCapStyle(Qt::RoundCap);
        q.setJoinStyle(Qt::RoundJoin);
    }
    painter.setPen(q);
}

Pen QtDrawingSurface::SelectPen(const Pen& newPen) {
    Pen previous = std::exchange(pen, newPen);
    ApplyPen();
    return previous;
}

Brush QtDrawingSurface::SelectBrush(const Brush& newBrush) {
    Brush previous = std::exchange(brush, newBrush);
    painter.setBrush(ToQColor(brush.color));
    return previous;
}

const QFontMetrics& QtDrawingSurface::Metrics() {
    if (!metrics) {
        metrics.emplace(qfont, painter.device());
    }
    return *metrics;
}

const QString& QtDrawingSurface::FontKey() {
    if (fontKey.isEmpty()) {
        const QPaintDevice* device = painter.device();
        fontKey = QStringLiteral("%1|%2|%3|%4|")
                      .arg(qfont.key())
                      .arg(qfont.pixelSize())
                      .arg(device ? device->logicalDpiY() : 0)
                      .arg(device ? device->devicePixelRatioF() : 1.0);
    }
    return fontKey;
}

namespace {

// The widths of texts, by font and text: the table's cells and the plots' tick labels are
// measured at every paint, and Qt lays a text out anew for every measurement.
int CachedAdvance(const QString& fontKey, const QString& text, const QFontMetrics& metrics) {
    static std::mutex mutex;
    static QHash<QString, int> widths;
    constexpr qsizetype MaxWidths = 4096;
    const QString key = fontKey + text;
    std::lock_guard lock(mutex);
    if (auto found = widths.constFind(key); found != widths.constEnd()) {
        return *found;
    }
    if (widths.size() >= MaxWidths) {
        widths.clear();
    }
    const int width = metrics.horizontalAdvance(text);
    widths.insert(key, width);
    return width;
}

}  // namespace

int QtDrawingSurface::Advance(const QString& text) {
    return CachedAdvance(FontKey(), text, Metrics());
}

Font QtDrawingSurface::SelectFont(const Font& newFont) {
    // Drawers select a font and then the previous one back: the same font keeps its metrics.
    if (newFont == font) {
        return font;
    }
    Font previous = std::exchange(font, newFont);
    metrics.reset();
    fontKey.clear();
    qfont = ToQFont(font);
    painter.setFont(qfont);
    return previous;
}

Color QtDrawingSurface::SetBkColor(Color color) {
    Color previous = std::exchange(bkColor, color);
    painter.setBackground(ToQColor(bkColor));
    return previous;
}

Color QtDrawingSurface::SetTextColor(Color color) {
    return std::exchange(textColor, color);
}

BackgroundMode QtDrawingSurface::SetBkMode(BackgroundMode mode) {
    BackgroundMode previous = std::exchange(bkMode, mode);
    painter.setBackgroundMode(mode == BackgroundMode::Opaque ? Qt::OpaqueMode
                                                             : Qt::TransparentMode);
    return previous;
}

void QtDrawingSurface::MoveTo(std::int32_t x, std::int32_t y) {
    position = {x, y};
}

namespace {

// Qt walks a thin line along its major axis from the smaller coordinate to the larger and
// leaves the larger end undrawn. A line running the other way is therefore moved one unit along
// itself, so that its start is drawn and its end is not, as for every other line.
QLineF ThinLine(QPoint from, QPoint to) {
    const double dx = to.x() - from.x();
    const double dy = to.y() - from.y();
    QLineF line(from, to);
    if (std::abs(dx) >= std::abs(dy)) {
        if (dx < 0) {
            line.translate(1, dy / dx);
        }
    } else if (dy < 0) {
        line.translate(dx / dy, 1);
    }
    return line;
}

}  // namespace

namespace {

// The pixels of a plain 32-bit image that a painter is drawing on, for the thin solid lines of
// a long signal: writing a column of cells straight into the image costs a fraction of a call
// through the painter, and a paint at ten frames a second makes thousands of them. Only when
// the painter draws opaquely on such an image, moved by whole units at most and clipped to at
// most one rectangle (see QtDrawingSurface::DirectTarget); otherwise the painter draws as
// usual.
class DirectPixels {
  public:
    // Cells of `color` written into `target`. gatherColumns: `tops` and `bottoms` are room
    // for the columns of a long signal (see Column), kept empty between uses.
    DirectPixels(const ImagePixelTarget& target, const QColor& color, bool gatherColumns,
                 std::vector<int>& tops, std::vector<int>& bottoms)
        : bits(target.bits),
          stride(target.stride),
          dx(target.dx),
          dy(target.dy),
          clip(target.clip),
          pixel(color.rgb()) {
        if (gatherColumns) {
            const auto width = static_cast<std::size_t>(clip.width());
            if (tops.size() != width) {
                tops.assign(width, EmptyTop);
                bottoms.assign(width, EmptyBottom);
            }
            this->tops = tops.data();
            this->bottoms = bottoms.data();
        }
    }

    // The cells from (x, top) to (x, bottom), both included, in the painter's coordinates.
    // Cells of one column that touch are gathered and written at Flush, where the columns'
    // shape decides whether row by row or column by column costs less.
    void Column(int x, int top, int bottom) {
        x += dx;
        top = std::max(top + dy, clip.top());
        bottom = std::min(bottom + dy, clip.bottom());
        if (x < clip.left() || x > clip.right() || top > bottom) {
            return;
        }
        const auto column = static_cast<std::size_t>(x - clip.left());
        int& spanTop = tops[column];
        int& spanBottom = bottoms[column];
        if (spanTop > spanBottom) {
            spanTop = top;
            spanBottom = bottom;
        } else if (top <= spanBottom + 1 && bottom >= spanTop - 1) {
            spanTop = std::min(spanTop, top);
            spanBottom = std::max(spanBottom, bottom);
        } else {
            WriteColumn(x, spanTop, spanBottom);
            spanTop = top;
            spanBottom = bottom;
        }
        firstColumn = std::min(firstColumn, x);
        lastColumn = std::max(lastColumn, x);
        topRow = std::min(topRow, spanTop);
        bottomRow = std::max(bottomRow, spanBottom);
    }

    // Writes the gathered columns. Where they fill much of the rows they reach (a noisy
    // signal), one row of the image after the other without a branch in the inner loop, since
    // a signal's columns start and end at random rows; where most columns are short (a quiet
    // signal with a few edges), column by column, which writes only the cells of the spans.
    void Flush() {
        if (firstColumn > lastColumn) {
            return;
        }
        const int offset = clip.left();
        int* columnTops = tops + (firstColumn - offset);
        int* columnBottoms = bottoms + (firstColumn - offset);
        const int count = lastColumn - firstColumn + 1;
        std::int64_t spanCells = 0;
        for (int i = 0; i < count; ++i) {
            if (columnTops[i] <= columnBottoms[i]) {
                spanCells += columnBottoms[i] - columnTops[i] + 1;
            }
        }
        const std::int64_t rowCells = std::int64_t{bottomRow - topRow + 1} * count;
        if (4 * spanCells < rowCells) {
            for (int i = 0; i < count; ++i) {
                if (columnTops[i] <= columnBottoms[i]) {
                    WriteColumn(firstColumn + i, columnTops[i], columnBottoms[i]);
                }
            }
        } else {
            WriteRows(columnTops, columnBottoms, count);
        }
        std::fill_n(columnTops, count, EmptyTop);
        std::fill_n(columnBottoms, count, EmptyBottom);
        firstColumn = topRow = std::numeric_limits<int>::max();
        lastColumn = bottomRow = std::numeric_limits<int>::min();
    }

    // A thin line that moves at most one column, its start cell drawn and its end cell not, as
    // the painter draws it: a vertical run of cells, or two half runs side by side. Returns
    // false for a longer line, which the painter draws.
    bool ShortLine(QPoint from, QPoint to) {
        const int a = from.y();
        const int b = to.y();
        const int step = to.x() - from.x();
        if (step == 0) {
            if (b > a) {
                Column(from.x(), a, b - 1);
            } else if (b < a) {
                Column(from.x(), b + 1, a);
            }
            return true;
        }
        if (step != 1) {
            return false;
        }
        if (std::abs(b - a) <= 1) {
            Column(from.x(), a, a);  // a flat line: only its start cell
        } else if (b > a) {
            const int half = (b - a) / 2;
            Column(from.x(), a, a + half - 1);
            Column(to.x(), a + half, b - 1);
        } else {
            const int half = (a - b) / 2;
            Column(from.x(), a - half + 1, a);
            Column(to.x(), b + 1, a - half);
        }
        return true;
    }

    // A line of a two-unit pen with square ends, both end points included: the cells of a
    // two-cell square moved along the thin line between them, written as one run of cells a row
    // (or a column, for a line that runs flatter than steep).
    void WideLine(QPoint from, QPoint to) {
        constexpr int width = 2;
        const bool steep = std::abs(to.y() - from.y()) >= std::abs(to.x() - from.x());
        // Along the major axis from the smaller end; p is the major, q the minor coordinate.
        int p0 = steep ? from.y() : from.x();
        int q0 = steep ? from.x() : from.y();
        int p1 = steep ? to.y() : to.x();
        int q1 = steep ? to.x() : to.y();
        if (p1 < p0) {
            std::swap(p0, p1);
            std::swap(q0, q1);
        }
        const int length = p1 - p0;
        const int back = width / 2;
        // The thin line's cells walked with Bresenham's steps; cell p of the major axis is
        // covered by the squares of the last two cells, whose minor coordinates bound the run.
        // Past the line's end its last cell is repeated, and before its start its first, which
        // bound the same runs.
        const int minorStep = q1 >= q0 ? 1 : -1;
        const int minorRun = std::abs(q1 - q0);
        int error = 2 * minorRun - length;
        int q = q0;
        int newest = q0;
        int previous = q0;
        // Walks on to cell k of the major axis and answers the older minor coordinate whose
        // square covers it.
        const auto advance = [&](int k) {
            previous = newest;
            newest = q;
            if (k < length) {
                if (error > 0) {
                    q += minorStep;
                    error -= 2 * length;
                }
                error += 2 * minorRun;
            }
            return previous;
        };
        // A line whose squares lie wholly inside the clip is written without a check a cell.
        const int majorLow = p0 - back + (steep ? dy : dx);
        const int majorHigh = p1 - back + width - 1 + (steep ? dy : dx);
        const int minorLow = std::min(q0, q1) - back + (steep ? dx : dy);
        const int minorHigh = std::max(q0, q1) - back + width - 1 + (steep ? dx : dy);
        const bool inside = steep ? clip.top() <= majorLow && majorHigh <= clip.bottom() &&
                                        clip.left() <= minorLow && minorHigh <= clip.right()
                                  : clip.left() <= majorLow && majorHigh <= clip.right() &&
                                        clip.top() <= minorLow && minorHigh <= clip.bottom();
        if (inside && steep) {
            // The crossing plots' lines, hundreds of rows each: a run a row, starting at the
            // row's first cell of the pen's squares, without the checks of the general case.
            auto* row = reinterpret_cast<QRgb*>(bits + (p0 - back + dy) * stride) + (dx - back);
            const qsizetype rowStep = stride / static_cast<qsizetype>(sizeof(QRgb));
            for (int k = 0; k <= length + width - 1; ++k, row += rowStep) {
                const int oldest = advance(k);
                QRgb* first = row + std::min(oldest, newest);
                const int count = std::abs(oldest - newest) + width;
                first[0] = pixel;
                first[1] = pixel;
                for (int i = 2; i < count; ++i) {
                    first[i] = pixel;
                }
            }
            return;
        }
        for (int k = 0; k <= length + width - 1; ++k) {
            const int oldest = advance(k);
            const int low = std::min(oldest, newest) - back;
            const int high = std::max(oldest, newest) - back + width - 1;
            const int p = p0 + k - back;
            if (!inside) {
                if (steep) {
                    Row(p, low, high);
                } else {
                    ColumnCells(p, low, high);
                }
            } else if (steep) {
                Run(bits + (p + dy) * stride + (low + dx) * sizeof(QRgb), sizeof(QRgb),
                    high - low + 1);
            } else {
                Run(bits + (low + dy) * stride + (p + dx) * sizeof(QRgb), stride, high - low + 1);
            }
        }
    }

    // The cells from (left, y) to (right, y), both included, in the painter's coordinates and
    // the colour `colour`.
    void RowIn(int y, int left, int right, QRgb colour) {
        pixel = colour;
        Row(y, left, right);
    }

    // `count` cells from `first` on, `step` bytes apart. A wide line's run a row or a column is
    // two or three cells: unrolled, it costs a fraction of a loop set up for long runs.
    void Run(uchar* first, qsizetype step, int count) const {
        switch (count) {
            case 3:
                *reinterpret_cast<QRgb*>(first + 2 * step) = pixel;
                [[fallthrough]];
            case 2:
                *reinterpret_cast<QRgb*>(first + step) = pixel;
                [[fallthrough]];
            case 1:
                *reinterpret_cast<QRgb*>(first) = pixel;
                break;
            default:
                for (int i = 0; i < count; ++i, first += step) {
                    *reinterpret_cast<QRgb*>(first) = pixel;
                }
        }
    }

    // A thin level or upright line from its start cell up to, not including, its end cell.
    void StraightLine(QPoint from, QPoint to) {
        if (from.y() == to.y()) {
            if (to.x() > from.x()) {
                Row(from.y(), from.x(), to.x() - 1);
            } else {
                Row(from.y(), to.x() + 1, from.x());
            }
        } else if (to.y() > from.y()) {
            ColumnCells(from.x(), from.y(), to.y() - 1);
        } else {
            ColumnCells(from.x(), to.y() + 1, from.y());
        }
    }

  private:
    // The cells from (left, y) to (right, y), both included, in the painter's coordinates.
    void Row(int y, int left, int right) {
        y += dy;
        left = std::max(left + dx, clip.left());
        right = std::min(right + dx, clip.right());
        if (y < clip.top() || y > clip.bottom()) {
            return;
        }
        auto* line = reinterpret_cast<QRgb*>(bits + y * stride);
        for (int x = left; x <= right; ++x) {
            line[x] = pixel;
        }
    }

    // The cells from (x, top) to (x, bottom), both included, in the painter's coordinates,
    // written at once.
    void ColumnCells(int x, int top, int bottom) {
        x += dx;
        if (x < clip.left() || x > clip.right()) {
            return;
        }
        WriteColumn(x, std::max(top + dy, clip.top()), std::min(bottom + dy, clip.bottom()));
    }

    // An empty column: no row lies between its top and its bottom.
    static constexpr int EmptyTop = std::numeric_limits<int>::max();
    static constexpr int EmptyBottom = std::numeric_limits<int>::min();

    // The gathered columns from firstColumn on, row by row over the rows they reach: a cell
    // keeps its colour where its column lies outside.
    void WriteRows(const int* columnTops, const int* columnBottoms, int count) {
        for (int y = topRow; y <= bottomRow; ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(bits + y * stride) + firstColumn;
            int i = 0;
#if defined(__SSE2__)
            // Four cells at a time.
            const __m128i row = _mm_set1_epi32(y);
            const __m128i ink = _mm_set1_epi32(static_cast<int>(pixel));
            for (; i + 4 <= count; i += 4) {
                const __m128i columnTop =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnTops + i));
                const __m128i columnBottom =
                    _mm_loadu_si128(reinterpret_cast<const __m128i*>(columnBottoms + i));
                const __m128i outside = _mm_or_si128(_mm_cmpgt_epi32(columnTop, row),
                                                     _mm_cmpgt_epi32(row, columnBottom));
                auto* cells = reinterpret_cast<__m128i*>(line + i);
                const __m128i old = _mm_loadu_si128(cells);
                _mm_storeu_si128(cells, _mm_or_si128(_mm_and_si128(outside, old),
                                                     _mm_andnot_si128(outside, ink)));
            }
#endif
            for (; i < count; ++i) {
                const QRgb inside =
                    0u - static_cast<QRgb>((columnTops[i] <= y) & (y <= columnBottoms[i]));
                line[i] = (line[i] & ~inside) | (pixel & inside);
            }
        }
    }

    void WriteColumn(int x, int top, int bottom) {
        for (int y = top; y <= bottom; ++y) {
            reinterpret_cast<QRgb*>(bits + y * stride)[x] = pixel;
        }
    }

    // The gathered cells of each column of the clip, from its left.
    int* tops = nullptr;
    int* bottoms = nullptr;
    int firstColumn = std::numeric_limits<int>::max();
    int lastColumn = std::numeric_limits<int>::min();
    int topRow = std::numeric_limits<int>::max();
    int bottomRow = std::numeric_limits<int>::min();
    uchar* bits = nullptr;
    qsizetype stride = 0;
    int dx = 0;
    int dy = 0;
    QRect clip;
    QRgb pixel = 0;
};

// Cells of `color` written straight into the target, when there is one.
std::optional<DirectPixels> PixelsOf(const std::optional<ImagePixelTarget>& target, Color color,
                                     bool gatherColumns, std::vector<int>& tops,
                                     std::vector<int>& bottoms) {
    if (!target) {
        return std::nullopt;
    }
    return DirectPixels(*target, ToQColor(color), gatherColumns, tops, bottoms);
}

}  // namespace

const std::optional<ImagePixelTarget>& QtDrawingSurface::DirectTarget() {
    if (pixelTargetKnown) {
        return pixelTarget;
    }
    pixelTargetKnown = true;
    pixelTarget.reset();
    QPaintEngine* engine = painter.paintEngine();
    if (!painter.isActive() || engine == nullptr || engine->type() != QPaintEngine::Raster ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver ||
        painter.opacity() != 1.0) {
        return pixelTarget;
    }
    // A widget's painter draws into its window's backing store: the engine's device is that
    // image, and the painter's device transform already holds the widget's place in it.
    QPaintDevice* device = engine->paintDevice();
    if (device == nullptr || device->devType() != QInternal::Image) {
        return pixelTarget;
    }
    auto* image = static_cast<QImage*>(device);
    const QImage::Format format = image->format();
    if ((format != QImage::Format_RGB32 && format != QImage::Format_ARGB32 &&
         format != QImage::Format_ARGB32_Premultiplied) ||
        !image->isDetached()) {
        return pixelTarget;
    }
    const QTransform transform = painter.deviceTransform();
    if (transform.type() > QTransform::TxTranslate ||
        transform.dx() != std::round(transform.dx()) ||
        transform.dy() != std::round(transform.dy())) {
        return pixelTarget;
    }
    ImagePixelTarget target{image->bits(), image->bytesPerLine(), static_cast<int>(transform.dx()),
                            static_cast<int>(transform.dy()), image->rect()};
    // The region being repainted, in device pixels; the painter never draws beyond it.
    if (const QRegion system = engine->systemClip(); !system.isEmpty()) {
        if (system.rectCount() > 1) {
            return pixelTarget;
        }
        target.clip &= system.boundingRect();
    }
    if (painter.hasClipping() && clipOnDevice) {
        target.clip &= *clipOnDevice;
    } else if (painter.hasClipping()) {
        const QRegion region = painter.clipRegion();
        if (region.rectCount() > 1) {
            return pixelTarget;
        }
        target.clip &= region.boundingRect().translated(target.dx, target.dy);
    }
    if (!target.clip.isEmpty()) {
        pixelTarget = target;
    }
    return pixelTarget;
}

void QtDrawingSurface::LineTo(std::int32_t x, std::int32_t y) {
    const QPoint from(position.x, position.y);
    const QPoint to(x, y);
    position = {x, y};
    if (from == to) {
        return;
    }
    // A plot's lines of two units, hundreds a paint, and its grid and tick lines are
    // written into the image: Qt sets up its stroker for every single one. A thin level or
    // upright line covers its start cell and the cells up to its end cell, as Qt draws it.
    // Wider pens, whose slanted lines Qt ends in turned squares, are left to the painter.
    const bool wide = pen.width == 2 && pen.style != PenNull;
    const bool thinStraight =
        pen.width <= 1 && pen.style == PenSolid && (from.x() == to.x() || from.y() == to.y());
    if (wide || thinStraight) {
        if (auto direct = PixelsOf(DirectTarget(), pen.color, false, columnTops, columnBottoms)) {
            if (wide) {
                direct->WideLine(from, to);
            } else {
                direct->StraightLine(from, to);
            }
            return;
        }
    }
    painter.drawLine(ThinLine(from, to));
}

void QtDrawingSurface::Polyline(std::span<const Point> points) {
    if (points.size() < 2) {
        return;
    }
    // The buffer grows as it needs: a long signal keeps two points a column of pixels, not all
    // of its points.
    polylineBuffer.clear();
    spanEnds.clear();
    // A long signal puts many points into each column of pixels, and the lines between them
    // cover exactly the cells from the lowest to the highest point of the column. With a thin
    // solid pen such a run is drawn as that span of cells, and the polyline only keeps the
    // run's first and last point to join it to its neighbours: the same cells with far fewer
    // lines. Styled pens keep every point, so that their dashes stay in step.
    const bool thinSolid = pen.style == PenSolid && pen.width <= 1;
    const std::size_t n = points.size();
    const QColor color = ToQColor(pen.color);
    std::optional<DirectPixels> direct;
    if (thinSolid) {
        direct = PixelsOf(DirectTarget(), pen.color, true, columnTops, columnBottoms);
    }
    const QRect reach = DeviceReach();
    std::size_t first = 0;
    while (first < n) {
        std::size_t last = first;
        while (last + 1 < n && points[last + 1].x == points[first].x) {
            ++last;
        }
        // The final point of the polyline is not drawn, so its run is left to Qt.
        if (!thinSolid || last - first < 3 || last + 1 == n) {
            for (std::size_t k = first; k <= last; ++k) {
                polylineBuffer.append(QPoint(points[k].x, points[k].y));
            }
        } else {
            std::int32_t top = points[first].y;
            std::int32_t bottom = top;
            for (std::size_t k = first + 1; k <= last; ++k) {
                top = std::min(top, points[k].y);
                bottom = std::max(bottom, points[k].y);
            }
            // Held just outside the device, so that wild values cannot overflow the height.
            top = std::max(top, reach.top() - 1);
            bottom = std::min(bottom, reach.top() + reach.height());
            if (top <= bottom) {
                if (direct) {
                    direct->Column(points[first].x, top, bottom);
                } else {
                    painter.fillRect(QRect(points[first].x, top, 1, bottom - top + 1), color);
                }
            }
            polylineBuffer.append(QPoint(points[first].x, points[first].y));
            polylineBuffer.append(QPoint(points[last].x, points[last].y));
            // The line inside the run lies within its span.
            spanEnds.push_back(polylineBuffer.size() - 1);
        }
        first = last + 1;
    }
    if (!thinSolid) {
        painter.drawPolyline(polylineBuffer.constData(), static_cast<int>(polylineBuffer.size()));
        return;
    }
    // Thin lines are drawn one by one, each from its start up to its end cell, which the next
    // line then starts with. Qt's own joints, in a polyline or a batch of lines, drop or add a
    // cell where a line turns.
    // The painter's lines wait until the cells written straight are in the image.
    auto spanEnd = spanEnds.begin();
    longLines.clear();
    for (qsizetype k = 1; k < polylineBuffer.size(); ++k) {
        if (spanEnd != spanEnds.end() && *spanEnd == k) {
            ++spanEnd;
            continue;
        }
        const QPoint from = polylineBuffer[k - 1];
        const QPoint to = polylineBuffer[k];
        if (from == to || (direct && direct->ShortLine(from, to))) {
            continue;
        }
        longLines.push_back(k);
    }
    if (direct) {
        direct->Flush();
    }
    for (const qsizetype k : longLines) {
        painter.drawLine(ThinLine(polylineBuffer[k - 1], polylineBuffer[k]));
    }
}

void QtDrawingSurface::FillCells(const QRect& cells, const QColor& colour) {
    // Small fills (edges, a plot's points, a text's background) are written into the image:
    // the painter's fill costs thousands of instructions however few cells it covers. Large
    // ones are left to its fast fill.
    constexpr qint64 LargestWrittenFill = 4096;
    if (colour.alpha() == 255 && qint64{cells.width()} * cells.height() <= LargestWrittenFill) {
        if (auto direct = PixelsOf(DirectTarget(), 0, false, columnTops, columnBottoms)) {
            const QRgb pixel = colour.rgb();
            for (int y = cells.top(); y <= cells.bottom(); ++y) {
                direct->RowIn(y, cells.left(), cells.right(), pixel);
            }
            return;
        }
    }
    painter.fillRect(cells, colour);
}

bool QtDrawingSurface::DrawThinShape(const QRect& cells) {
    if (cells.width() > 2 && cells.height() > 2) {
        return false;
    }
    if (!cells.isEmpty() && pen.style != PenNull) {
        FillCells(cells, ToQColor(pen.color));
    }
    return true;
}

void QtDrawingSurface::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                                 std::int32_t bottom) {
    const QRect cells = Cells(left, top, right, bottom);
    if (DrawThinShape(cells)) {
        return;
    }
    if (pen.style != PenNull && pen.width == 2) {
        // The squares of a plot's points: the outline of a two-unit pen runs centred on the
        // rectangle from (left, top) to (right - 1, bottom - 1) and so covers the cells from
        // left - 1 to right - 1, the brush the cells inside it. Two fills give those cells
        // without stroking a path, which for hundreds of squares a paint matters.
        FillCells(QRect(cells.left() - 1, cells.top() - 1, cells.width() + 1, cells.height() + 1),
                  ToQColor(pen.color));
        const QRect inside(cells.left() + 1, cells.top() + 1, cells.width() - 3,
                           cells.height() - 3);
        if (!inside.isEmpty()) {
            FillCells(inside, ToQColor(brush.color));
        }
        return;
    }
    // A stroked QRect covers one cell more than its size: the outline ends at right - 1.
    painter.drawRect(cells.adjusted(0, 0, -1, -1));
}

void QtDrawingSurface::Ellipse(std::int32_t left, std::int32_t top, std::int32_t right,
                               std::int32_t bottom) {
    const QRect cells = Cells(left, top, right, bottom);
    if (DrawThinShape(cells)) {
        return;
    }
    painter.drawEllipse(cells.adjusted(0, 0, -1, -1));
}

void QtDrawingSurface::Polygon(std::span<const Point> points) {
    if (points.empty()) {
        return;
    }
    // Hundreds of marks a paint: the buffer keeps its room.
    QPolygon& polygon = polygonBuffer;
    polygon.clear();
    for (const Point& point : points) {
        polygon << QPoint(point.x, point.y);
    }
    const QRect bounds = polygon.boundingRect();
    if (bounds.width() <= 1 && bounds.height() <= 1) {
        // Degenerate: all corners on one cell.
        DrawThinShape(QRect(bounds.topLeft(), QSize(1, 1)));
        return;
    }
    // The chart's marks are hundreds of copies of one small triangle a paint: the painter
    // draws it once, and its cells are copied to every other place.
    const bool thinSolid = pen.style == PenNull || (pen.style == PenSolid && pen.width <= 1);
    if (thinSolid && bounds.width() <= MaxCopiedShape && bounds.height() <= MaxCopiedShape) {
        if (auto direct = PixelsOf(DirectTarget(), pen.color, false, columnTops, columnBottoms)) {
            if (const ShapeCells* shape = CellsOf(polygon)) {
                const QPoint origin = polygon.first();
                for (const ShapeCells::Run& run : shape->runs) {
                    direct->RowIn(origin.y() + run.y, origin.x() + run.left, origin.x() + run.right,
                                  run.colour);
                }
                return;
            }
        }
    }
    painter.drawPolygon(polygon, Qt::OddEvenFill);
}

const QtDrawingSurface::ShapeCells* QtDrawingSurface::CellsOf(const QPolygon& polygon) {
    // A paint makes a surface of its own, and the marks look the same from paint to paint:
    // their cells are kept for the thread's later paints.
    thread_local std::vector<ShapeCells> shapes;
    const QPoint origin = polygon.first();
    const auto sameCorners = [&](const QPolygon& corners) {
        if (corners.size() != polygon.size()) {
            return false;
        }
        for (qsizetype i = 0; i < corners.size(); ++i) {
            if (polygon[i] - origin != corners[i]) {
                return false;
            }
        }
        return true;
    };
    for (const ShapeCells& shape : shapes) {
        if (sameCorners(shape.corners) && shape.pen == painter.pen() &&
            shape.brush == painter.brush()) {
            return shape.usable ? &shape : nullptr;
        }
    }
    const QPolygon corners = polygon.translated(-origin);
    if (shapes.size() >= MaxCopiedShapes) {
        shapes.clear();
    }
    ShapeCells shape{corners, painter.pen(), painter.brush(), {}, true};
    // Room for the outline around the corners' cells.
    constexpr int margin = 2;
    const QRect bounds = corners.boundingRect();
    QImage cells(bounds.size() + QSize(2 * margin + 1, 2 * margin + 1),
                 QImage::Format_ARGB32_Premultiplied);
    cells.fill(Qt::transparent);
    QPainter drawing(&cells);
    drawing.setRenderHint(QPainter::Antialiasing, false);
    drawing.setPen(painter.pen());
    drawing.setBrush(painter.brush());
    drawing.translate(margin - bounds.left(), margin - bounds.top());
    drawing.drawPolygon(corners, Qt::OddEvenFill);
    drawing.end();
    for (int y = 0; y < cells.height() && shape.usable; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(cells.constScanLine(y));
        for (int x = 0; x < cells.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha == 0) {
                continue;
            }
            if (alpha != 255) {
                // A cell that is not fully covered would not look the same copied.
                shape.usable = false;
                break;
            }
            const int row = y - margin + bounds.top();
            const int column = x - margin + bounds.left();
            if (!shape.runs.empty() && shape.runs.back().y == row &&
                shape.runs.back().right == column - 1 && shape.runs.back().colour == line[x]) {
                shape.runs.back().right = column;
            } else {
                shape.runs.push_back({row, column, column, line[x]});
            }
        }
    }
    shapes.push_back(std::move(shape));
    return shapes.back().usable ? &shapes.back() : nullptr;
}

void QtDrawingSurface::FillSolidRect(const Rect& rect, Color color) {
    painter.fillRect(Cells(rect.left, rect.top, rect.right, rect.bottom), ToQColor(color));
}

namespace {

// Qt lays a text out anew every time it draws it, and fills the outlines of glyphs over 64
// pixels, which it keeps in no cache, every time too: a paint's tick labels and titles, the
// crossing table's digits (some 80 pixels on a full-HD screen) and the meter's (hundreds) would
// cost milliseconds. Their texts change seldom, so each is drawn once into a picture and the
// picture copied at every paint.
struct TextPicture {
    QImage picture;
    QPoint offset;  // of the picture's top left from the text cell's top left
    QRect ink;      // the cells the glyphs touch, from the text cell's top left; null for none
};

// The cells of `picture` (drawn at `ratio` pixels a unit, placed at `offset`) that are not
// wholly transparent.
QRect InkOf(const QImage& picture, QPoint offset, qreal ratio) {
    int left = picture.width();
    int right = -1;
    int top = picture.height();
    int bottom = -1;
    for (int y = 0; y < picture.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            if (qAlpha(line[x]) != 0) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0) {
        return {};
    }
    const auto unitFloor = [ratio](int pixel) {
        return static_cast<int>(std::floor(pixel / ratio));
    };
    const auto unitCeil = [ratio](int pixel) { return static_cast<int>(std::ceil(pixel / ratio)); };
    return QRect(QPoint(unitFloor(left), unitFloor(top)),
                 QPoint(unitCeil(right + 1) - 1, unitCeil(bottom + 1) - 1))
        .translated(offset);
}

// fontKey: the surface's key of the font on its device. The picture is shared, not copied.
TextPicture TextPictureOf(const QString& text, const QString& fontKey, const QFont& font,
                          const QFontMetrics& metrics, const QColor& color, qreal ratio) {
    static std::mutex mutex;
    static QHash<QString, TextPicture> pictures;
    constexpr qsizetype MaxPictures = 256;
    const QString key = fontKey + QString::number(color.rgba()) + QLatin1Char('|') + text;
    std::lock_guard lock(mutex);
    if (auto found = pictures.constFind(key); found != pictures.constEnd()) {
        return *found;
    }
    if (pictures.size() >= MaxPictures) {
        pictures.clear();
    }
    // Room for glyphs that reach beyond their advance or the font's ascent and descent.
    const int margin = font.pixelSize() / 4 + 2;
    const QSize size(metrics.horizontalAdvance(text) + 2 * margin,
                     metrics.ascent() + metrics.descent() + 2 * margin);
    TextPicture made{QImage(size * ratio, QImage::Format_ARGB32_Premultiplied),
                     QPoint(-margin, -margin), QRect()};
    made.picture.setDevicePixelRatio(ratio);
    made.picture.fill(Qt::transparent);
    QPainter picture(&made.picture);
    picture.setRenderHint(QPainter::TextAntialiasing, true);
    picture.setFont(font);
    picture.setPen(color);
    picture.drawText(QPoint(margin, margin + metrics.ascent()), text);
    picture.end();
    made.ink = InkOf(made.picture, made.offset, ratio);
    // Only the cells with ink are copied at every paint: the margins would cost as much again.
    if (!made.ink.isNull() && ratio == std::round(ratio)) {
        const int scale = static_cast<int>(ratio);
        const QRect inked = made.ink.translated(-made.offset);
        made.picture = made.picture.copy(QRect(inked.topLeft() * scale, inked.size() * scale));
        made.picture.setDevicePixelRatio(ratio);
        made.offset = made.ink.topLeft();
    }
    return *pictures.insert(key, std::move(made));
}

}  // namespace

bool QtDrawingSurface::TextFromPicture() const {
    return painter.paintEngine() != nullptr &&
           painter.paintEngine()->type() == QPaintEngine::Raster;
}

Size QtDrawingSurface::TextExtent(const QString& text) {
    const QFontMetrics& metrics = Metrics();
    return {Advance(text), metrics.ascent() + metrics.descent()};
}

void QtDrawingSurface::DrawTextPicture(const QString& text, QPoint topLeft, const QImage& picture,
                                       QPoint offset) {
    if (bkMode == BackgroundMode::Opaque) {
        const Size extent = TextExtent(text);
        FillCells(QRect(topLeft.x(), topLeft.y(), extent.cx, extent.cy), ToQColor(bkColor));
    }
    painter.drawImage(topLeft + offset, picture);
}

void QtDrawingSurface::DrawTextCell(const QString& text, QPoint topLeft, double angleDegrees) {
    if (angleDegrees == 0 && TextFromPicture()) {
        const TextPicture drawn =
            TextPictureOf(text, FontKey(), qfont, Metrics(), ToQColor(textColor),
                          painter.device()->devicePixelRatio());
        DrawTextPicture(text, topLeft, drawn.picture, drawn.offset);
        return;
    }
    painter.save();
    painter.setBackgroundMode(Qt::TransparentMode);
    painter.translate(topLeft);
    if (angleDegrees != 0) {
        // Escapement turns counter-clockwise; y grows downwards.
        painter.rotate(-angleDegrees);
    }
    if (bkMode == BackgroundMode::Opaque) {
        const Size extent = TextExtent(text);
        painter.fillRect(QRect(0, 0, extent.cx, extent.cy), ToQColor(bkColor));
    }
    painter.setPen(ToQColor(textColor));
    painter.drawText(QPoint(0, Metrics().ascent()), text);
    painter.restore();
}

void QtDrawingSurface::TextOut(std::int32_t x, std::int32_t y, std::string_view text) {
    DrawTextCell(ToQString(text), QPoint(x, y), font.escapement / 10.0);
}

void QtDrawingSurface::DrawText(std::string_view text, const Rect& rect, std::uint32_t format) {
    const QString qtext = ToQString(text);
    const Size extent = TextExtent(qtext);
    std::int32_t x = rect.left;
    if (format & TextCenter) {
        x = rect.left + (rect.Width() - extent.cx) / 2;
    } else if (format & TextRight) {
        x = rect.right - extent.cx;
    }
    std::int32_t y = rect.top;
    if ((format & TextVCenter) && (format & TextSingleLine)) {
        y = rect.top + (rect.Height() - extent.cy) / 2;
    }
    const QRect cell = Cells(rect.left, rect.top, rect.right, rect.bottom);
    // A text whose glyphs and background lie inside the rectangle needs no clip, and setting
    // one costs more than drawing a cached text.
    if (TextFromPicture()) {
        const TextPicture drawn =
            TextPictureOf(qtext, FontKey(), qfont, Metrics(), ToQColor(textColor),
                          painter.device()->devicePixelRatio());
        const QRect ink = drawn.ink.translated(x, y);
        const bool background = bkMode == BackgroundMode::Opaque && extent.cx > 0;
        if ((ink.isNull() || cell.contains(ink)) &&
            (!background || cell.contains(QRect(x, y, extent.cx, extent.cy)))) {
            DrawTextPicture(qtext, QPoint(x, y), drawn.picture, drawn.offset);
            return;
        }
    }
    painter.save();
    painter.setClipRect(cell, Qt::IntersectClip);
    // Cells written straight into the image meanwhile ask the painter for its clip.
    const std::optional<QRect> surfaceClip = std::exchange(clipOnDevice, std::nullopt);
    pixelTargetKnown = false;
    DrawTextCell(qtext, QPoint(x, y), 0);
    painter.restore();
    clipOnDevice = surfaceClip;
    pixelTargetKnown = false;
}

Size QtDrawingSurface::GetTextExtent(std::string_view text) {
    return TextExtent(ToQString(text));
}

void QtDrawingSurface::DrawEdge(const Rect& rect, EdgeForm form) {
    // One ring one unit wide: the top-left colour on the top row and left column, the
    // bottom-right colour on the bottom row and right column, which take the corners.
    auto ring = [this](QRect r, const QColor& topLeft, const QColor& bottomRight) {
        if (r.width() <= 0 || r.height() <= 0) {
            return;
        }
        FillCells(QRect(r.left(), r.top(), r.width() - 1, 1), topLeft);
        FillCells(QRect(r.left(), r.top(), 1, r.height() - 1), topLeft);
        FillCells(QRect(r.left(), r.bottom(), r.width(), 1), bottomRight);
        FillCells(QRect(r.right(), r.top(), 1, r.height()), bottomRight);
    };
    const QRect cells = Cells(rect.left, rect.top, rect.right, rect.bottom);
    if (form == EdgeForm::Flat) {
        ring(cells, Qt::black, Qt::black);
        return;
    }
    ring(cells, edgeColors.shadow, edgeColors.highlight);
    ring(cells.adjusted(1, 1, -1, -1), edgeColors.darkShadow, edgeColors.light);
}

QRect QtDrawingSurface::DeviceReach() const {
    // On a widget the engine draws into the window's backing store, limited to the region
    // being repainted.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr && engine->paintDevice() != nullptr
                                     ? engine->paintDevice()
                                     : painter.device();
    QRect pixels(0, 0, device ? device->width() : 0, device ? device->height() : 0);
    if (engine != nullptr) {
        if (const QRegion system = engine->systemClip(); !system.isEmpty()) {
            pixels &= system.boundingRect();
        }
    }
    return painter.deviceTransform().inverted().mapRect(pixels);
}

Rect QtDrawingSurface::GetClipBox() const {
    const QRect reach = DeviceReach();
    const Rect bounds{reach.left(), reach.top(), reach.left() + reach.width(),
                      reach.top() + reach.height()};
    Rect area = bounds;
    if (clip) {
        area = *clip;
    } else if (painter.hasClipping()) {
        // A clip set on the painter before it was handed over, such as the region of a paint.
        const QRect region = painter.clipBoundingRect().toAlignedRect();
        area = {region.left(), region.top(), region.left() + region.width(),
                region.top() + region.height()};
    }
    return {std::max(bounds.left, area.left), std::max(bounds.top, area.top),
            std::min(bounds.right, area.right), std::min(bounds.bottom, area.bottom)};
}

void QtDrawingSurface::SelectClipRect(const Rect& rect) {
    clip = rect;
    const QRect cells = Cells(rect.left, rect.top, rect.right, rect.bottom);
    painter.setClipRect(cells, Qt::ReplaceClip);
    // Kept on the device for the cells written straight into an image; only a clip moved by
    // whole units is known this way, any other is asked of the painter.
    const QTransform transform = painter.deviceTransform();
    clipOnDevice.reset();
    pixelTargetKnown = false;
    if (transform.type() <= QTransform::TxTranslate &&
        transform.dx() == std::round(transform.dx()) &&
        transform.dy() == std::round(transform.dy())) {
        clipOnDevice =
            cells.translated(static_cast<int>(transform.dx()), static_cast<int>(transform.dy()));
    }
}

}  // namespace sonotime
