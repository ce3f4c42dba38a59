// Pixels of the button's looks, its pictures and the Transparent look's captured background, read
// back from the persistent surface image.
#include "tests/button_control/button_fixture.h"

#include "platform/drawing/system_colors.h"
#include "tests/support/pixels.h"

#include <QDir>
#include <QPainter>

#include <cmath>

namespace vellumo::test {
namespace {

// The colours are in the order pixel() gives back, blue in the high byte and red in the low one:
// qRgb(10, 20, 30) reads back as 0x1E140A further down. kFace and kLight hold the same value, so a
// check against either one cannot tell the face from the light ring.
constexpr std::int32_t kFace = 0xC8D0D4; // system colours of the fixed table
constexpr std::int32_t kHighlight = 0xFFFFFF;
constexpr std::int32_t kLight = 0xC8D0D4;
constexpr std::int32_t kShadow = 0x808080;
constexpr std::int32_t kDarkShadow = 0x404040;

class ButtonPaint : public PaintedButtonTest {
protected:
    // The base setup's recorded paints are dropped, so each test sees in paints only what its own
    // calls cause.
    void SetUp() override {
        PaintedButtonTest::SetUp();
        paints.clear();
    }
    // Walks every pixel of the current surface image and counts those equal to colour; a 60 by 24
    // button showing only the face gives 60 * 24 = 1440.
    int count(std::int32_t colour) const {
        int n = 0;
        const QImage& image = button->surfaceImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += pixel(x, y) == colour ? 1 : 0;
        return n;
    }
    // A picture of the given pixels in one row.
    static QImage row(std::initializer_list<QRgb> pixels) {
        // The image is one pixel high and as wide as the list, so pixel k of the list lands at x =
        // k.
        QImage image(static_cast<int>(pixels.size()), 1, QImage::Format_RGB32);
        int x = 0;
        for (QRgb p : pixels)
            image.setPixel(x++, 0, p);
        return image;
    }
};

TEST_F(ButtonPaint, Windows32UpHasItsDoubleBevel) {
    // R and B are the last column and row of the 60 by 24 surface. The outer ring is highlight on
    // top and dark shadow on the right and bottom, so (R - 1, 0) is still highlight while (R, 0)
    // is already dark shadow. The inner ring pairs light with shadow.
    const int R = 59, B = 23;
    EXPECT_EQ(pixel(0, 0), kHighlight);
    EXPECT_EQ(pixel(R - 1, 0), kHighlight);
    EXPECT_EQ(pixel(R, 0), kDarkShadow);
    EXPECT_EQ(pixel(0, B), kDarkShadow);
    EXPECT_EQ(pixel(R, B), kDarkShadow);
    EXPECT_EQ(pixel(1, 1), kLight);
    EXPECT_EQ(pixel(R - 1, B - 1), kShadow);
    EXPECT_EQ(pixel(R - 1, 1), kShadow);
    EXPECT_EQ(pixel(5, 5), kFace);
}

TEST_F(ButtonPaint, Windows32PressedTurnsTheBevelRound) {
    // State 2 swaps both rings: the dark colours move to the top and left, the light ones to the
    // bottom and right.
    button->Redraw(2, false);
    EXPECT_EQ(pixel(0, 0), kDarkShadow);
    EXPECT_EQ(pixel(59, 23), kHighlight);
    EXPECT_EQ(pixel(1, 1), kShadow);
    EXPECT_EQ(pixel(58, 22), kLight);
}

TEST_F(ButtonPaint, AFocusedDefaultWindows32ButtonShowsItsFrameAndFocusRectangle) {
    // With DisplayAsDefault set and the focus held, a dark frame takes the outer ring and the
    // bevel moves one pixel in. The focus rectangle is dotted, so (4, 4) is an inverted dot and
    // (5, 4) shows the face between two dots.
    site.containerProperties.WriteProperty("DisplayAsDefault", true);
    button->UserControl_GotFocus();
    EXPECT_EQ(pixel(0, 0), kDarkShadow);      // the outer frame
    EXPECT_EQ(pixel(1, 1), kHighlight);       // the bevel one pixel inwards
    EXPECT_EQ(pixel(4, 4), 0xFFFFFF - kFace); // the dotted focus rectangle inverts the face
    EXPECT_EQ(pixel(5, 4), kFace);
    site.containerProperties.WriteProperty("DisplayAsDefault", false);
    // A forced redraw after clearing DisplayAsDefault, with the focus still held, must leave (4,
    // 4) plain.
    button->Redraw(0, true);
    EXPECT_EQ(pixel(4, 4), kFace); // no focus rectangle on a plain Windows 32-bit button
}

TEST_F(ButtonPaint, TwoUnforcedRedrawsInARowDrawOnce) {
    // The second call asks for the state already shown and is not forced, so paints records one
    // paint only.
    button->Redraw(2, false);
    button->Redraw(2, false);
    EXPECT_EQ(paints, QStringList{"paint 2"});
}

TEST_F(ButtonPaint, ACheckedCheckBoxIsDrawnDownWhateverStateIsAsked) {
    // A checked check box is drawn in state 2 even when state 0 is asked for, and currentState()
    // reports 2.
    button->setCheckBoxBehaviour(true);
    button->setValue(true);
    button->Redraw(0, true);
    EXPECT_EQ(button->currentState(), 2);
    EXPECT_EQ(pixel(0, 0), kDarkShadow);
}

TEST_F(ButtonPaint, TypesOutsideTheEnumerationShowTheFaceAlone) {
    // For each of these values every one of the 1440 pixels is the face colour, so neither a bevel
    // nor a caption is drawn.
    for (std::int32_t type : {0, 10, 15, -3}) {
        button->setButtonType(type);
        EXPECT_EQ(count(kFace), 60 * 24) << type;
    }
}

TEST_F(ButtonPaint, ADisabledButtonAlwaysUsesTheDisabledBranch) {
    button->setCaption("Envoyer");
    button->setEnabledProperty(false);
    // The pressed state is asked for and forced, yet the disabled look wins: there are more than
    // 120 shadow pixels, no black caption pixel, and the top-left corner stays highlight, as in
    // the raised bevel.
    button->Redraw(2, true);
    // caption style 3: highlight copy below right, shadow on top; no text colour, no pressed bevel
    EXPECT_GT(count(kShadow), 2 * 60);
    EXPECT_EQ(count(0x000000), 0);
    EXPECT_EQ(pixel(0, 0), kHighlight);
}

TEST_F(ButtonPaint, XPShowsTheHoverFrameWhileHoveringEvenWithTheFocus) {
    // The focus colours are shown first. Hovering then replaces them at the same pixel although
    // the focus is never lost.
    button->setButtonType(WindowsXP);
    button->UserControl_GotFocus();
    EXPECT_EQ(pixel(1, 5), 0xE7AE8C); // focus colours
    hover();
    EXPECT_EQ(pixel(1, 5), 0x31B2FF); // hover colours win
    EXPECT_EQ(pixel(0, 5), 0x733C00);
    EXPECT_EQ(pixel(1, 1), 0x7B4D10);
}

TEST_F(ButtonPaint, XPUpFadesDownwardsFromTheBaseFace) {
    button->setButtonType(WindowsXP);
    button->Refresh(); // the working colours follow the type at the next SetColors
    const std::int32_t base = button->workingColors().baseFace;
    EXPECT_EQ(base, ShiftColor(kFace, 48, true, false));
    EXPECT_EQ(pixel(30, 0), 0x733C00); // the frame covers row 0
    // row y is the base face shifted by -round(25 / H * y), proportional blue
    const float s = 25.0f / 24.0f;
    EXPECT_EQ(pixel(30, 12), ShiftColor(base, -static_cast<int>(std::nearbyint(s * 12.0f)), true, false));
}

TEST_F(ButtonPaint, ACustomButtonPaintsWithBackOverWhileHovering) {
    // The hover colour is painted only while hovering. Neither BackColor() nor the working face
    // colour takes the BackOver value.
    button->setColorScheme(Custom);
    button->setBackColor(0x0000FF);
    button->setBackOver(0x00FF00);
    EXPECT_EQ(pixel(5, 5), 0x0000FF);
    hover();
    EXPECT_EQ(pixel(5, 5), 0x00FF00);
    EXPECT_EQ(button->BackColor(), 0x0000FF);
    EXPECT_EQ(button->workingColors().face, 0x0000FF);
}

TEST_F(ButtonPaint, OvalAndMacNeverShowTheFocusRectangle) {
    // For each type, the image after GotFocus must equal the one taken after LostFocus, even with
    // DisplayAsDefault set.
    site.containerProperties.WriteProperty("DisplayAsDefault", true);
    for (std::int32_t type : {OvalFlat, Mac}) {
        button->setButtonType(type);
        button->UserControl_LostFocus();
        const QImage without = button->surfaceImage();
        button->UserControl_GotFocus();
        EXPECT_EQ(button->surfaceImage(), without) << type;
    }
}

TEST_F(ButtonPaint, OvalFlatFillsTheEllipseAndPressedDarkensIt) {
    button->setButtonType(OvalFlat);
    // Pressed, the centre of the ellipse is the face shifted by -32. The left end of the middle
    // row is the dark outline.
    button->Redraw(2, false);
    EXPECT_EQ(pixel(30, 12), ShiftColor(kFace, -32, false, false));
    EXPECT_EQ(pixel(0, 12), kDarkShadow);
    EXPECT_EQ(pixel(0, 0), kFace); // outside the ellipse (and outside the window region)
}

TEST_F(ButtonPaint, GreyscaleUsesTheDesignWeights) {
    // Each pixel is checked with its grey repeated in all three bytes. Pure red gives 76, green
    // 150 and blue 28; these sum to 254, which is why white reads 254 and not 255.
    button->setPictureNormal(
        row({qRgb(255, 255, 255), qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(128, 128, 128)}));
    button->setUseGreyscale(true);
    const QRect at = button->pictureRect();
    for (const auto& [x, grey] : {std::pair{0, 254}, {1, 76}, {2, 150}, {3, 28}, {4, 128}})
        EXPECT_EQ(pixel(at.x() + x, at.y()), grey * 0x010101) << x;
}

TEST_F(ButtonPaint, TheMaskColourShowsTheFaceThrough) {
    // With the mask colour in use, the 192 grey pixel lets the face show through. Once it is off,
    // the same pixel is drawn as 0xC0C0C0.
    button->setPictureNormal(row({qRgb(192, 192, 192), qRgb(10, 20, 30)}));
    const QRect at = button->pictureRect();
    EXPECT_EQ(pixel(at.x(), at.y()), kFace);
    EXPECT_EQ(pixel(at.x() + 1, at.y()), 0x1E140A);
    button->setUseMaskColor(false);
    EXPECT_EQ(pixel(at.x(), at.y()), 0xC0C0C0);
}

TEST_F(ButtonPaint, PictureOverAloneShowsNoPicture) {
    // With only PictureOver set, no pixel takes the value that pure red reads back as, even while
    // hovering and moving the mouse over the button.
    const QImage before = button->surfaceImage();
    button->setPictureOver(row({qRgb(255, 0, 0)}));
    hover();
    button->UserControl_MouseMove(0, 0, 30, 12);
    EXPECT_EQ(count(0x0000FF), 0);
}

TEST_F(ButtonPaint, OfficeXPFadesThePictureUntilHovered) {
    button->setButtonType(OfficeXP);
    button->setPictureNormal(row({qRgb(255, 0, 0)}));
    const QRect at = button->pictureRect();
    // The faded pixel is (2 * picture + face) / 3 per channel, in integers. Red: (510 + 0xD4) / 3
    // = 722 / 3 = 240. Green: 0xD0 / 3 = 69. Blue: 0xC8 / 3 = 66.
    const std::int32_t faded = ((2 * 255 + 0xD4) / 3) | ((0xD0 / 3) << 8) | ((0xC8 / 3) << 16);
    EXPECT_EQ(pixel(at.x(), at.y()), faded);
    hover();
    // Hovered, the picture moves one pixel up and left, and the working shadow colour is drawn one
    // pixel down and right of its old place.
    EXPECT_EQ(pixel(at.x() - 1, at.y() - 1), 0x0000FF);                       // raised by one pixel
    EXPECT_EQ(pixel(at.x() + 1, at.y() + 1), button->workingColors().shadow); // over its shadow
}

TEST_F(ButtonPaint, ADisabledPictureIsASilhouetteOfItsDarkerPixels) {
    button->setButtonType(Netscape6);
    // Disabled, the 250 pixel becomes the face and the 20 pixel becomes the shadow colour.
    button->setPictureNormal(row({qRgb(250, 250, 250), qRgb(20, 20, 20)}));
    button->setEnabledProperty(false);
    const QRect at = button->pictureRect();
    EXPECT_EQ(pixel(at.x(), at.y()), kFace);
    EXPECT_EQ(pixel(at.x() + 1, at.y()), kShadow);
}

TEST_F(ButtonPaint, AThreePixelWidePicturePaintsEveryPixel) {
    // The last pixel of an odd width is checked, and each reads back with its red and blue bytes
    // swapped.
    button->setPictureNormal(row({qRgb(1, 2, 3), qRgb(4, 5, 6), qRgb(7, 8, 9)}));
    const QRect at = button->pictureRect();
    EXPECT_EQ(pixel(at.x(), at.y()), 0x030201);
    EXPECT_EQ(pixel(at.x() + 1, at.y()), 0x060504);
    EXPECT_EQ(pixel(at.x() + 2, at.y()), 0x090807);
}

TEST_F(ButtonPaint, TransparentCapturesTheContainerAndKeepsTheFirstSize) {
    // The container's background (0, 128, 255) reads back as 0xFF8000 in the surface's byte order.
    container->setAutoFillBackground(true);
    QPalette palette = container->palette();
    palette.setColor(QPalette::Window, QColor(0, 128, 255));
    container->setPalette(palette);
    // The fixture's button is dropped so that a new one can be made, set to Transparent and sized
    // before it is first shown.
    button.reset();
    TeskButtonConcept& b = make(container.get());
    b.InitProperties();
    b.setButtonType(Transparent);
    b.setCaption(QString());
    b.setGeometry(20, 20, 40, 16);
    b.show();
    ASSERT_EQ(b.capturedBackground().size(), QSize(40, 16));
    EXPECT_EQ(Surface::fromRgb(b.capturedBackground().pixel(5, 5)), 0xFF8000);
    EXPECT_EQ(pixel(5, 5), 0xFF8000);
    EXPECT_EQ(b.height(), 16); // the capture gives the height back
    // Growing the button afterwards leaves the first capture at 40 by 16.
    b.resize(80, 30);
    EXPECT_EQ(b.capturedBackground().size(), QSize(40, 16));
}

TEST_F(ButtonPaint, SwitchingAShownButtonToTransparentShowsThePlainFace) {
    // A button already shown that turns Transparent captures nothing: it shows the plain face and
    // keeps its height of 24.
    button->setButtonType(Transparent);
    EXPECT_TRUE(button->capturedBackground().isNull());
    EXPECT_EQ(pixel(0, 0), kFace);
    EXPECT_EQ(button->height(), 24);
}

// A container whose pixels all differ from their neighbours, painted from an image in logical pixels:
// on a scaled display each of them covers several device pixels.
class PatternedContainer : public QWidget {
public:
    // Each channel is a different function of x and y taken mod 256, so neighbours differ. For
    // example, at(40, 26) = (280 % 256, 338 % 256, 120 + 130) = (24, 82, 250).
    static QRgb at(int x, int y) { return qRgb((x * 7) % 256, (y * 13) % 256, (x * 3 + y * 5) % 256); }

protected:
    void paintEvent(QPaintEvent*) override {
        // The image has the widget's logical size, so on a scaled display each of its pixels is
        // spread over several device pixels.
        QImage image(width(), height(), QImage::Format_RGB32);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, at(x, y));
        QPainter(this).drawImage(0, 0, image);
    }
};

// Also run with QT_SCALE_FACTOR=2 (tests/button_control/CMakeLists.txt).
class ButtonCapture : public ButtonTest {};

TEST_F(ButtonCapture, TransparentCapturesTheContainersLogicalPixelsAtAnyScale) {
    container = std::make_unique<PatternedContainer>();
    container->resize(200, 120);
    container->show();
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    // When a scale factor is set, the container must really report that ratio; otherwise the
    // scaled run would test nothing new.
    if (!factor.isEmpty()) {
        ASSERT_EQ(container->devicePixelRatioF(), factor.toDouble()) << "the display is not scaled";
    }
    TeskButtonConcept& b = make(container.get());
    b.InitProperties();
    b.setButtonType(Transparent);
    b.setCaption(QString());
    b.setGeometry(37, 21, 40, 16);
    b.show();
    const QImage& captured = b.capturedBackground();
    ASSERT_EQ(captured.size(), QSize(40, 16));
    int wrong = 0;
    // Compares only the RGB bytes of every captured pixel with the container's pixel at the
    // button's offset (37, 21).
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 40; ++x)
            wrong += (captured.pixel(x, y) & 0xFFFFFFu) != (PatternedContainer::at(37 + x, 21 + y) & 0xFFFFFFu);
    EXPECT_EQ(wrong, 0) << "of 640 pixels";
    // Surface pixel (3, 5) lies over container pixel (37 + 3, 21 + 5) = (40, 26).
    EXPECT_EQ(b.surfaceImage().pixel(3, 5) & 0xFFFFFFu, PatternedContainer::at(40, 26) & 0xFFFFFFu);
}

// The looks as the user sees them, in every state: the picture in its colours left of a dark caption
// when enabled, greyed with the caption when disabled; pressed differs from normal, and so does hover
// for the looks that show it. Written for a look by eye to <build>/screenshots/button_<look>.png.
TEST_F(ButtonPaint, Screenshots) {
    const QString folder = QStringLiteral(VELLUMO_PROGRAM_DIR) + QStringLiteral("/../screenshots");
    ASSERT_TRUE(QDir().mkpath(folder));
    // The grey background is the colour the mask test shows through. The green 10 by 10 square
    // carries blue dots where (i + j) % 5 == 0.
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(qRgb(192, 192, 192));
    for (int i = 3; i < 13; ++i) {
        for (int j = 3; j < 13; ++j)
            picture.setPixel(i, j, (i + j) % 5 == 0 ? qRgb(20, 90, 200) : qRgb(40, 160, 60));
    }
    const std::int32_t looks[] = {Windows16,  Windows32,     WindowsXP, Mac,     JavaMetal, Netscape6,
                                  SimpleFlat, FlatHighlight, OfficeXP,  Hover3D, OvalFlat,  KDE2};
    // Four state columns 120 pixels apart and twelve look rows 34 pixels apart, with a 5 pixel
    // margin on each side.
    QImage sheet(4 * 120 + 10, 12 * 34 + 10, QImage::Format_RGB32);
    sheet.fill(qRgb(212, 208, 200));
    int rowIndex = 0;
    for (std::int32_t look : looks) {
        button->resize(110, 28);
        button->setButtonType(look);
        button->setCaption(QStringLiteral("&Envoyer"));
        button->setPictureNormal(picture);
        button->setSpecialEffect(look == KDE2 ? cbEmbossed : cbNone);
        // The file name comes from the enum name, lower-cased, with spaces turned into underscores
        // and hyphens removed.
        QString name = buttonEnumName("ButtonTypes", look).toLower();
        name.replace(QLatin1Char(' '), QLatin1Char('_')).remove(QLatin1Char('-'));
        int column = 0;
        QImage shown[4];
        // States: 0 normal, 1 hovered, 2 pressed, 3 disabled. Before each one the cursor is moved
        // far off and the over timer is run, which ends the previous state's hover before the
        // redraw.
        for (int state = 0; state < 4; ++state) {
            button->setEnabledProperty(state != 3);
            cursor = QPoint(-1000, -1000);
            button->OverTimer_Timer();
            if (state == 1)
                hover();
            button->Redraw(state == 2 ? 2 : 0, true);
            const QImage image = button->surfaceImage().convertToFormat(QImage::Format_RGB32);
            shown[state] = image;
            QPainter painter(&sheet);
            // Clipping to the button's region keeps the corners outside a shaped button from
            // covering the sheet.
            painter.setClipRegion(button->buttonRegion().translated(5 + column * 120, 5 + rowIndex * 34));
            painter.drawImage(5 + column * 120, 5 + rowIndex * 34, image);
            if (state == 0) {
                // Only the normal state of each look is saved as its own file.
                EXPECT_TRUE(image.save(folder + QStringLiteral("/button_%1.png").arg(name)));
            }
            ++column;
        }
        ++rowIndex;
        SCOPED_TRACE(name.toStdString());
        // Three pixels in from each edge, so that frames and bevels are not counted as picture or
        // caption.
        const QRect inside = shown[0].rect().adjusted(3, 3, -3, -3);
        // The picture's green (Office XP shows it faded until hovered); the caption's dark grey, not the
        // picture's blue nor a coloured border.
        const PixelTest green = [](QRgb p) { return qGreen(p) > qRed(p) + 40 && qGreen(p) > qBlue(p) + 40; };
        const PixelTest text = [](QRgb p) { return isDark(p) && !isColoured(p); };
        const QRect picture = boundsOf(shown[0], inside, green);
        const QRect caption = boundsOf(shown[0], inside, text);
        ASSERT_FALSE(picture.isNull()) << "no picture";
        ASSERT_FALSE(caption.isNull()) << "no caption";
        EXPECT_GE(picture.width(), 8);
        EXPECT_LT(picture.right(), caption.left()) << "the picture is not left of the caption";
        EXPECT_NEAR(caption.center().y(), shown[0].height() / 2, 3);
        // The disabled image must hold no green pixel, and its caption area no dark uncoloured
        // pixel.
        EXPECT_EQ(countPixels(shown[3], inside, green), 0) << "the disabled picture keeps its colours";
        EXPECT_EQ(countPixels(shown[3], caption, text), 0) << "the disabled caption is dark";
        EXPECT_NE(shown[2], shown[0]) << "pressed looks like normal";
        if (look == FlatHighlight || look == OfficeXP || look == Hover3D) {
            EXPECT_NE(shown[1], shown[0]) << "hover looks like normal";
        }
    }
    EXPECT_TRUE(sheet.save(folder + QStringLiteral("/button_looks.png")));
}

} // namespace
} // namespace vellumo::test

namespace vellumo::test {
namespace {

TEST_F(ButtonPaint, TheDefaultKdeButtonDrawsABoldCaptionAndKeepsItsFont) {
    // The default KDE look draws a bold caption but leaves FontBold false, the caption rectangle
    // unchanged and the paint flag set. notified is cleared just before the redraw, so only that
    // redraw's notifications would count.
    button->setButtonType(KDE2);
    button->setCaption("Ok");
    const QImage plain = button->surfaceImage();
    const ButtonRect rect = button->captionRect();
    site.containerProperties.WriteProperty("DisplayAsDefault", true);
    notified.clear();
    button->Redraw(0, true);
    EXPECT_NE(button->surfaceImage(), plain); // the bold caption
    EXPECT_FALSE(button->FontBold());
    EXPECT_TRUE(button->paintFlag());
    EXPECT_EQ(button->captionRect(), rect);
    EXPECT_TRUE(notified.isEmpty());
}

TEST_F(ButtonPaint, Windows16AndNetscapeBevels) {
    // Windows16 puts the dark frame on the outer ring and the bevel one pixel in. Netscape6 uses
    // the light colour shifted by 8 on both rings at the top left.
    button->setButtonType(Windows16);
    EXPECT_EQ(pixel(0, 0), kDarkShadow); // the frame over the bevel moved one pixel inwards
    EXPECT_EQ(pixel(1, 1), kHighlight);
    EXPECT_EQ(pixel(58, 22), kShadow);
    button->setButtonType(Netscape6);
    const std::int32_t light = ShiftColor(kLight, 8, false, false);
    EXPECT_EQ(pixel(0, 0), light);
    EXPECT_EQ(pixel(1, 1), light);
    EXPECT_EQ(pixel(59, 23), kShadow);
}

} // namespace
} // namespace vellumo::test
