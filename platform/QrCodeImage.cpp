/*
 * Encodes text as UTF-8 bytes into a QR symbol with libqrencode, then paints its dark modules as
 * squares onto a white image.
 */
#include "QrCodeImage.h"

#include <qrencode.h>

#include <QPainter>
#include <memory>

namespace sonotime {

QImage QrCodeImage(const QString& text, int moduleSize) {
    const QByteArray bytes = text.toUtf8();
    // Version 0 lets the library pick the smallest symbol that holds the bytes; the result is null
    // when encoding fails.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M), &QRcode_free);
    if (code == nullptr || moduleSize <= 0) {
        return {};
    }
    constexpr int QuietZone = 4;  // modules of white around the code
    // The margin counts on both sides: 21 modules at 4 pixels give (21 + 8) * 4 = 116.
    const int side = (code->width + 2 * QuietZone) * moduleSize;
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each module's byte says whether it is dark.
            if ((code->data[y * code->width + x] & 1) != 0) {
                painter.fillRect((x + QuietZone) * moduleSize, (y + QuietZone) * moduleSize,
                                 moduleSize, moduleSize, Qt::black);
            }
        }
    }
    return image;
}

}  // namespace sonotime
