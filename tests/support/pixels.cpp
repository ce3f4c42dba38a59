/*
 * Tests a grabbed picture against colour predicates, and maps widget rectangles into a window's
 * coordinates so that they can be compared with a grab of that window. countPixels and boundsOf
 * share one scan. Each call converts the image to ARGB32 once, so every pixel is read in a known
 * format, and clips the area to the image.
 */
#include "tests/support/pixels.h"

#include <QBuffer>
#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdlib>

namespace vellumo::test {

PixelTest near(QRgb colour, int tolerance) {
    return [colour, tolerance](QRgb p) {
        // Red, green and blue are compared separately, and alpha is ignored. With the default
        // tolerance of 24, 0x808080 matches 0x979797 (23 apart) but not 0x999999 (25 apart).
        return std::abs(qRed(p) - qRed(colour)) <= tolerance && std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
               std::abs(qBlue(p) - qBlue(colour)) <= tolerance;
    };
}

bool isDark(QRgb pixel) {
    // qGray weighs green most, so pure red (grey level 87) counts as dark while pure green (127)
    // does not.
    return qGray(pixel) < 100;
}

bool isColoured(QRgb pixel) {
    const int high = std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    const int low = std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)});
    return high - low >= 60;
}

namespace {

template <typename Visit>
void forEachMatch(const QImage& image, const QRect& area, const PixelTest& test, Visit visit) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Clipping keeps pixel() inside the image. An area wholly outside gives an empty rectangle
    // whose bottom lies above its top, so nothing is visited.
    const QRect r = area.intersected(argb.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (test(argb.pixel(x, y)))
                visit(x, y);
        }
    }
}

} // namespace

int countPixels(const QImage& image, const QRect& area, const PixelTest& test) {
    int n = 0;
    forEachMatch(image, area, test, [&](int, int) { ++n; });
    return n;
}

QRect boundsOf(const QImage& image, const QRect& area, const PixelTest& test) {
    QRect bounds;
    // Uniting with a null QRect yields the other rectangle, so the first match starts the bounds,
    // and no match leaves them null.
    forEachMatch(image, area, test, [&](int x, int y) { bounds |= QRect(x, y, 1, 1); });
    return bounds;
}

QRect rectIn(const QWidget& window, const QWidget& child, const QRect& rect) {
    return rect.translated(child.mapTo(&window, QPoint(0, 0)));
}

QRect rowIn(const QWidget& window, const QTreeWidgetItem& item) {
    QTreeWidget* tree = item.treeWidget();
    const QRect row = tree->visualItemRect(&item);
    // visualItemRect is in the viewport's coordinates, so the row is mapped from the viewport
    // rather than the tree, and it spans the viewport's whole width whatever the columns.
    return rectIn(window, *tree->viewport(), QRect(0, row.top(), tree->viewport()->width(), row.height()));
}

QByteArray pngOf(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace vellumo::test
