// A few Frame3D looks, each on a dark container so that the window regions show: checked where a
// wrong paint shows (bevel colours, caption places, the flood's extent, the rounded corners), and
// written to <build>/screenshots/frame3d_*.png for a person to look at.

#include "tests/frame_control/frame_fixture.h"
#include "tests/support/pixels.h"

#include <QDir>
#include <QPalette>

namespace vellumo::test {
namespace {

class FrameScreenshot : public FrameTest {
protected:
    FrameScreenshot() {
        container.setAutoFillBackground(true);
        QPalette pal = container.palette();
        pal.setColor(QPalette::Window, QColor(40, 48, 64));
        container.setPalette(pal);
    }
    Frame3D& add(const QRect& at) {
        frames.push_back(std::make_unique<Frame3D>(&container, &site));
        Frame3D& f = *frames.back();
        f.errorLog().setFolder(dir.path());
        f.InitProperties();
        f.setGeometry(at);
        return f;
    }
    static constexpr QRgb kContainer = qRgb(40, 48, 64);
    static constexpr QRgb kFace = qRgb(212, 208, 200);
    static constexpr QRgb kShadow = qRgb(128, 128, 128);
    static constexpr QRgb kHighlight = qRgb(255, 255, 255);

    QImage save(const char* name, const QSize& size) {
        container.resize(size);
        container.show();
        for (auto& f : frames)
            f->UserControl_Resize();
        const QString folder = QStringLiteral(VELLUMO_PROGRAM_DIR "/../screenshots");
        EXPECT_TRUE(QDir().mkpath(folder));
        const QImage shot = container.grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QString file = folder + QStringLiteral("/frame3d_%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(shot.save(file));
        EXPECT_EQ(shot.size(), size);
        for (auto& f : frames)
            EXPECT_TRUE(QFile(f->errorLog().filePath()).size() <= 0) << "a paint step failed in " << name;
        return shot;
    }
    static QRgb at(const QImage& shot, int x, int y) { return shot.pixel(x, y) & 0xFFFFFFu; }

    QWidget container;
    std::vector<std::unique_ptr<Frame3D>> frames;
};

TEST_F(FrameScreenshot, StatusLineAndBar) {
    Frame3D& status = add(QRect(8, 8, 320, 24));
    status.setBevelInner(InsertedBevel);
    status.setCaptionAlignment(MiddleLeft);
    status.setFontBold(true);
    status.setForeColor(192);
    status.setCaption(QStringLiteral("Message envoyé à PC-COMPTA"));
    Frame3D& bar = add(QRect(8, 40, 320, 24));
    bar.setBorderType(PanelInserted);
    bar.setCaptionAlignment(MiddleCenter);
    bar.setFloodColor(0x00C08040);
    bar.setFloodShowPct(true);
    bar.setFloodPercent(65);
    Frame3D& up = add(QRect(336, 8, 24, 56));
    up.setBorderType(PanelInserted);
    up.setFloodType(BottomToTop);
    up.setFloodColor(0x0000A000);
    up.setFloodPercent(40);
    const QImage shot = save("status_line", QSize(368, 72));
    const auto rgb = [&](int x, int y) { return at(shot, x, y); };
    // The status line: its inner bevel inserted (shadow at the top and left, light at the bottom and
    // right), the caption in the fore colour (192 is red), at the left and in the middle of the height.
    EXPECT_EQ(rgb(11, 20), kShadow & 0xFFFFFFu);
    EXPECT_EQ(rgb(20, 11), kShadow & 0xFFFFFFu);
    EXPECT_EQ(rgb(324, 20), kHighlight & 0xFFFFFFu);
    EXPECT_EQ(rgb(20, 28), kHighlight & 0xFFFFFFu);
    const QRect caption = boundsOf(shot, QRect(8, 8, 320, 24), near(qRgb(192, 0, 0), 40));
    ASSERT_FALSE(caption.isNull()) << "no caption in the fore colour";
    EXPECT_LE(caption.left(), 8 + 12);
    EXPECT_NEAR(caption.center().y(), 8 + 12, 2);
    // The bar: flooded from the left over 65 % of its width in the flood colour (&H00C08040 is BGR),
    // its percentage written in the middle.
    const QRgb flood = qRgb(0x40, 0x80, 0xC0) & 0xFFFFFFu;
    EXPECT_EQ(rgb(8 + 320 * 60 / 100, 52), flood);
    EXPECT_NE(rgb(8 + 320 * 70 / 100, 52), flood);
    const QRect percent = boundsOf(shot, QRect(8, 40, 320, 24), isDark);
    ASSERT_FALSE(percent.isNull()) << "no percentage";
    EXPECT_NEAR(percent.center().x(), 8 + 160, 4);
    // The upright bar: flooded from the bottom over 40 % of its height.
    EXPECT_EQ(rgb(348, 8 + 56 - 6), qRgb(0, 160, 0) & 0xFFFFFFu);
    EXPECT_NE(rgb(348, 8 + 56 / 2), qRgb(0, 160, 0) & 0xFFFFFFu);
}

TEST_F(FrameScreenshot, GroupAndRoundedLooks) {
    Frame3D& group = add(QRect(8, 8, 160, 80));
    group.setCaptionLocation(InFrame);
    group.setCaption(QStringLiteral("Options"));
    Frame3D& raised = add(QRect(176, 8, 160, 80));
    raised.setBorderType(rPanelRaised);
    raised.setFillGradient(FillHorizontal);
    raised.setCaption3D(RaisedCaption);
    raised.setCaptionAlignment(MiddleCenter);
    raised.setFontSize(12);
    raised.setCaption(QStringLiteral("Raised"));
    Frame3D& bevel = add(QRect(344, 8, 160, 80));
    bevel.setBorderType(rFrameInserted);
    bevel.setBevelInner(RaisedBevel);
    bevel.setBevelWidth(6);
    bevel.setCaption3D(InsertedCaption);
    bevel.setCaptionAlignment(BottomRight);
    bevel.setCaption(QStringLiteral("Inserted"));
    const QImage shot = save("rounded", QSize(512, 96));
    // The group's caption in its frame line at the top left.
    const QRect options = boundsOf(shot, QRect(8, 8, 160, 80), isDark);
    ASSERT_FALSE(options.isNull()) << "no group caption";
    EXPECT_LT(options.left(), 8 + 20);
    EXPECT_LT(options.bottom(), 8 + 16);
    // The raised panel: its gradient runs from left to right, its corners are cut round, its caption
    // sits in the middle.
    EXPECT_TRUE(isColoured(at(shot, 185, 48))) << std::hex << at(shot, 185, 48);
    EXPECT_FALSE(isColoured(at(shot, 328, 48))) << std::hex << at(shot, 328, 48);
    EXPECT_EQ(at(shot, 176, 8), kContainer & 0xFFFFFFu);
    const QRect raisedText = boundsOf(shot, QRect(176 + 8, 8 + 8, 160 - 16, 80 - 16), isDark);
    ASSERT_FALSE(raisedText.isNull());
    EXPECT_NEAR(raisedText.center().x(), 176 + 80, 4);
    EXPECT_NEAR(raisedText.center().y(), 8 + 40, 4);
    // The bevelled frame's caption at the bottom right.
    const QRect inserted = boundsOf(shot, QRect(344 + 8, 8 + 8, 160 - 16, 80 - 16), isDark);
    ASSERT_FALSE(inserted.isNull()) << "no caption at the bottom right";
    EXPECT_GT(inserted.left(), 344 + 80);
    EXPECT_GT(inserted.top(), 8 + 40);
}

TEST_F(FrameScreenshot, EveryBorderType) {
    for (int type = 0; type <= 13; ++type) {
        Frame3D& f = add(QRect(8 + (type % 7) * 72, 8 + (type / 7) * 56, 64, 48));
        f.setBorderType(type);
        f.setCaptionAlignment(MiddleCenter);
        f.setCaption(QString::number(type));
    }
    const QImage shot = save("border_types", QSize(512, 120));
    // The colours of each border: the top left corner, the left and the right edge halfway down, and
    // one pixel inside the left edge. The rounded types (7 and up) cut their corners to the container.
    struct Edges {
        QRgb corner, left, right, inside;
    };
    const QRgb C = kContainer, F = kFace, S = kShadow, H = kHighlight;
    const Edges expected[14] = {{F, F, F, F}, {S, S, H, H}, {H, H, S, S}, {S, S, F, F}, {H, H, H, F},
                                {F, H, S, F}, {F, S, H, F}, {C, S, H, H}, {C, H, S, S}, {C, S, S, F},
                                {C, H, H, F}, {C, H, S, F}, {C, S, H, F}, {C, C, F, F}};
    for (int type = 0; type <= 13; ++type) {
        const QRect cell(8 + (type % 7) * 72, 8 + (type / 7) * 56, 64, 48);
        const int middle = cell.top() + 24;
        const Edges& e = expected[type];
        EXPECT_EQ(at(shot, cell.left(), cell.top()), e.corner & 0xFFFFFFu) << "type " << type;
        EXPECT_EQ(at(shot, cell.left(), middle), e.left & 0xFFFFFFu) << "type " << type;
        EXPECT_EQ(at(shot, cell.right(), middle), e.right & 0xFFFFFFu) << "type " << type;
        EXPECT_EQ(at(shot, cell.left() + 1, middle), e.inside & 0xFFFFFFu) << "type " << type;
        const QRect caption = boundsOf(shot, cell.adjusted(8, 8, -8, -8), isDark);
        ASSERT_FALSE(caption.isNull()) << "no caption in type " << type;
        EXPECT_NEAR(caption.center().x(), cell.center().x(), 3) << "type " << type;
        EXPECT_NEAR(caption.center().y(), cell.center().y(), 3) << "type " << type;
    }
}

} // namespace
} // namespace vellumo::test
