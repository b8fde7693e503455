#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

#include "DrawingSurface.h"

namespace sonotime {

// Draws a picture on a surface whose drawing area is `area` (device units, origin top left).
using DrawingFunction = std::function<void(DrawingSurface& surface, const Rect& area)>;

// A picture in an image of the given size, cleared to the background colour first.
QImage PaintImage(QSize size, Color background, const DrawingFunction& draw);

// Why no file can be made at `path` at all (its folder is missing, or the name is a folder's),
// or an empty text. The writers say the same when they fail for that reason.
QString WhyNoFileCanBeMade(const QString& path);

// A picture as the bytes of an SVG file, cleared to the background colour first; empty for an
// empty size.
QByteArray PaintSvg(QSize size, Color background, const DrawingFunction& draw);

// Each writer returns an empty text when the file was written, otherwise a message that names
// the file and says what went wrong.
QString WritePng(const QString& path, QSize size, Color background, const DrawingFunction& draw);
QString WriteSvg(const QString& path, QSize size, Color background, const DrawingFunction& draw);
// One landscape A4 page at 300 dots per inch, drawn as on a printer (flat edges).
QString WritePdf(const QString& path, const DrawingFunction& draw);

// Draws page `page` (from 0) of a document on a surface whose drawing area is `area`; returns
// whether another page follows.
using PageFunction = std::function<bool(DrawingSurface& surface, const Rect& area, int page)>;
// As many landscape A4 pages as `draw` gives, each drawn as on a printer.
QString WritePdfPages(const QString& path, const PageFunction& draw);

}  // namespace sonotime
