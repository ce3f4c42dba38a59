/*
 * CaptionLabel keeps the label's own properties (the raw caption with its "&" marks, colour
 * values, an alignment code, the mnemonic flag) and mirrors them onto the QLabel it is. Every
 * setter stores its value and calls refresh, which rebuilds the palette, alignment and shown text,
 * resizes a transparent label and then calls onChanged. Three static helpers read the "&" marks by
 * the same rules, so the shown text, the access key and its position always agree. paintEvent
 * draws the access key's underline itself, because the text is plain.
 */
#include "frame_control/caption_label.h"

#include "platform/drawing/system_colors.h"
#include "platform/hosting/control_site.h"
#include "platform/hosting/property_bag.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QPalette>

#include <algorithm>

namespace vellumo {

// Only an opaque label fills its background, with the Window colour that refresh sets from the
// back colour. The closing refresh applies the default colours (0) and left alignment at once.
CaptionLabel::CaptionLabel(QWidget* parent, bool opaque) : QLabel(parent), opaque_(opaque) {
    setTextFormat(Qt::PlainText);
    setMouseTracking(true);
    setAutoFillBackground(opaque);
    refresh();
}

QString CaptionLabel::shownText(const QString& caption, bool useMnemonic) {
    if (!useMnemonic)
        return caption;
    QString shown;
    shown.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        // An "&" that is the last character has no follower and is shown as it stands. Example:
        // "Save && &Quit" shows "Save & Quit".
        if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
            ++i; // "&x" shows x, "&&" shows "&"
        }
        shown += caption[i];
    }
    return shown;
}

QString CaptionLabel::accessKey(const QString& caption, bool useMnemonic) {
    if (!useMnemonic)
        return {};
    // The bound i + 1 < size skips a trailing "&", which marks nothing. Example: "Save && &Quit"
    // gives "q".
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return caption[i + 1].toLower();
        ++i; // "&&" is a literal ampersand
    }
    return {};
}

qsizetype CaptionLabel::accessKeyIndex(const QString& caption, bool useMnemonic) {
    if (!useMnemonic)
        return -1;
    qsizetype shown = 0;
    // shown counts the characters of the shown text that stand before caption[i]. A "&&" pair
    // moves i by two but shown by one, so "&&&x" gives 1, the x of the shown "&x".
    for (qsizetype i = 0; i + 1 < caption.size(); ++i, ++shown) {
        if (caption[i] != QLatin1Char('&'))
            continue;
        if (caption[i + 1] != QLatin1Char('&'))
            return shown;
        ++i; // "&&" is a literal ampersand
    }
    return -1;
}

void CaptionLabel::setCaption(const QString& text) {
    caption_ = text;
    refresh();
}

void CaptionLabel::setForeColor(std::int32_t color) {
    foreColor_ = color;
    refresh();
}

void CaptionLabel::setBackColor(std::int32_t color) {
    backColor_ = color;
    refresh();
}

void CaptionLabel::setAlignmentCode(std::int16_t alignment) {
    // refresh indexes a three-entry alignment table with alignment_, so the code is checked before
    // it is stored.
    if (alignment < 0 || alignment > 2)
        hosting::raiseInvalidPropertyValue(QStringLiteral("Label"));
    alignment_ = alignment;
    refresh();
}

void CaptionLabel::setUseMnemonic(bool on) {
    useMnemonic_ = on;
    refresh();
}

void CaptionLabel::setLabelFont(const QFont& font) {
    // The font is converted to points for this widget's vertical DPI, so pointSize can read the
    // size back in points.
    setFont(fontInPoints(font, logicalDpiY()));
    refresh();
}

float CaptionLabel::pointSize() const {
    const double points = font().pointSizeF();
    // pointSizeF is -1 for a font set in pixels; the point size QFontInfo resolves stands in then.
    return static_cast<float>(points > 0 ? points : QFontInfo(font()).pointSizeF());
}

void CaptionLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    // The label shows plain text (a caption is never markup), so the access key's underline is drawn
    // here, under that character of its line, as the platform's label shows it.
    const QString shown = text();
    const qsizetype key = accessKeyIndex(caption_, useMnemonic_);
    // There is no underline when there is no key, when the index lies beyond the shown text, or
    // when it falls on a line break.
    if (key < 0 || key >= shown.size() || shown[key] == QLatin1Char('\n'))
        return;
    const QFontMetrics metrics(font());
    // Only the key's own line is measured. On the first line lastIndexOf gives -1, so lineStart
    // becomes 0; when no newline follows, mid takes the rest of the text.
    const qsizetype lineStart = shown.lastIndexOf(QLatin1Char('\n'), key) + 1;
    const qsizetype lineEnd = shown.indexOf(QLatin1Char('\n'), key);
    const QString line = shown.mid(lineStart, lineEnd < 0 ? -1 : lineEnd - lineStart);
    const int lineNumber = static_cast<int>(shown.first(lineStart).count(QLatin1Char('\n')));
    const QRect area = contentsRect();
    const int lineWidth = metrics.horizontalAdvance(line);
    int left = area.left();
    // The codes match refresh's table: 1 sets the line flush right and 2 centres it. Example: a
    // 40-pixel line centred in a 100-pixel area starts 30 pixels in.
    if (alignment_ == 1)
        left = area.right() + 1 - lineWidth;
    else if (alignment_ == 2)
        left = area.left() + (area.width() - lineWidth) / 2;
    const int x0 = left + metrics.horizontalAdvance(line.first(key - lineStart));
    const int x1 = x0 + metrics.horizontalAdvance(shown[key]);
    // The text is top-aligned (refresh adds AlignTop), so the baseline of line n lies n line
    // spacings plus the ascent below the top, and underlinePos is added below that baseline.
    const int y = area.top() + lineNumber * metrics.lineSpacing() + metrics.ascent() + metrics.underlinePos();
    QPainter painter(this);
    painter.setPen(QPen(palette().color(QPalette::WindowText), std::max(1, metrics.lineWidth())));
    painter.drawLine(x0, y, x1 - 1, y);
}

void CaptionLabel::refresh() {
    static const Qt::Alignment alignments[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter};
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, SystemColors::toQColor(foreColor_));
    pal.setColor(QPalette::Window, SystemColors::toQColor(backColor_));
    setPalette(pal);
    setAlignment(alignments[alignment_] | Qt::AlignTop);
    setText(shownText(caption_, useMnemonic_));
    // A transparent label resizes to its text; an opaque one keeps the size it is given.
    if (!opaque_)
        adjustSize(); // sizes itself to its text
    // onChanged comes last, so a listener sees the new text, colours and size.
    if (onChanged)
        onChanged();
}

} // namespace vellumo
