// The caption label as it paints: the access key a mnemonic caption marks is underlined, under that
// letter whatever the alignment, and a caption without one paints as the same text without the flag.
#include "frame_control/caption_label.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>

namespace vellumo {
namespace {

// The font the labels are given, and the metrics of that font as a label holds it.
QFont captionFont() {
    return QFont(QStringLiteral("DejaVu Sans"), 12);
}

QFontMetrics labelMetrics() {
    CaptionLabel label(nullptr, false);
    label.setLabelFont(captionFont());
    return QFontMetrics(label.font());
}

QImage paintOf(const QString& caption, bool mnemonic, std::int16_t alignment) {
    CaptionLabel label(nullptr, false);
    label.setLabelFont(captionFont());
    label.setForeColor(0);          // black
    label.setBackColor(0x00FFFFFF); // on white
    label.setAlignmentCode(alignment);
    label.setUseMnemonic(mnemonic);
    label.setCaption(caption);
    label.setMinimumWidth(200); // room for the alignment to matter
    label.resize(std::max(200, label.width()), label.height());
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

// The pixels in which two pictures of the same size differ, as one rectangle (empty when none).
QRect difference(const QImage& a, const QImage& b) {
    QRect box;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

struct UnderlineCase {
    const char* name;
    const char* caption; // with the mnemonic flag on
    const char* plain;   // the same text shown without the flag
    std::int16_t alignment;
    bool underlined;
};

void PrintTo(const UnderlineCase& c, std::ostream* os) {
    *os << c.name;
}

class CaptionAccessKey : public ::testing::TestWithParam<UnderlineCase> {};

TEST_P(CaptionAccessKey, IsUnderlinedWhereItStands) {
    const UnderlineCase& c = GetParam();
    const QImage marked = paintOf(QString::fromUtf8(c.caption), true, c.alignment);
    const QImage plain = paintOf(QString::fromUtf8(c.plain), false, c.alignment);
    ASSERT_EQ(marked.size(), plain.size());
    const QRect changed = difference(marked, plain);
    if (!c.underlined) {
        EXPECT_TRUE(changed.isEmpty());
        return;
    }
    // A line under the key: a thin band below the letters' middle, as wide as the key's letter, where
    // the key stands in the text as shown.
    const QFontMetrics metrics = labelMetrics();
    const QString shown = QString::fromUtf8(c.plain);
    const qsizetype key = CaptionLabel::accessKeyIndex(QString::fromUtf8(c.caption), true);
    ASSERT_GE(key, 0);
    int left = 0;
    const int width = metrics.horizontalAdvance(shown);
    if (c.alignment == 1)
        left = marked.width() - width;
    else if (c.alignment == 2)
        left = (marked.width() - width) / 2;
    const int keyLeft = left + metrics.horizontalAdvance(shown.first(key));
    const int keyWidth = metrics.horizontalAdvance(shown[key]);
    ASSERT_FALSE(changed.isEmpty()) << "no underline";
    EXPECT_LE(changed.height(), std::max(2, metrics.lineWidth() + 1));
    EXPECT_GT(changed.top(), metrics.ascent() / 2);
    EXPECT_NEAR(changed.left(), keyLeft, 1);
    EXPECT_NEAR(changed.width(), keyWidth, 2);
}

INSTANTIATE_TEST_SUITE_P(Captions, CaptionAccessKey,
                         ::testing::Values(UnderlineCase{"first_letter", "&Statut", "Statut", 0, true},
                                           UnderlineCase{"inner_letter", "Sta&tut", "Statut", 0, true},
                                           UnderlineCase{"right_aligned", "Sta&tut", "Statut", 1, true},
                                           UnderlineCase{"centred", "Sta&tut", "Statut", 2, true},
                                           UnderlineCase{"after_a_literal_ampersand", "A&&B &Ok", "A&B Ok", 0, true},
                                           UnderlineCase{"literal_ampersand_only", "A&&B", "A&B", 0, false},
                                           UnderlineCase{"no_mark", "Statut", "Statut", 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumo
