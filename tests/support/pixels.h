#pragma once
// Reading a rendered picture in tests: how many pixels of a region match a colour test, and where
// they lie; and a picture's PNG bytes, as an RTF picture or the clipboard carries them. Free functions
// over a QImage the caller owns; nothing is kept.

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QRgb>

#include <functional>

class QTreeWidgetItem;
class QWidget;

namespace vellumo::test {

using PixelTest = std::function<bool(QRgb)>;

// Each channel within tolerance of the colour's.
PixelTest near(QRgb colour, int tolerance = 24);
// Dark enough to be text on a light background (grey level below 100).
bool isDark(QRgb pixel);
// Saturated: a colour, not a grey (the largest and smallest channels at least 60 apart).
bool isColoured(QRgb pixel);

// The pixels of area (clipped to the image) that pass the test.
int countPixels(const QImage& image, const QRect& area, const PixelTest& test);
// The smallest rectangle holding them (null when there is none).
QRect boundsOf(const QImage& image, const QRect& area, const PixelTest& test);

// A rectangle of child's (in its coordinates) in those of its ancestor window, as a grab of the
// window shows it.
QRect rectIn(const QWidget& window, const QWidget& child, const QRect& rect);
// Where a tree shows an item's row, in the window's coordinates.
QRect rowIn(const QWidget& window, const QTreeWidgetItem& item);

// The image as a PNG file's bytes.
QByteArray pngOf(const QImage& image);

} // namespace vellumo::test
