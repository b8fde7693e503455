#pragma once

#include <QImage>
#include <QString>

namespace sonotime {

// `text` as a QR code: black modules on white with the standard quiet zone, each module
// `moduleSize` pixels square. A null image when the text does not fit in a QR code.
QImage QrCodeImage(const QString& text, int moduleSize);

}  // namespace sonotime
