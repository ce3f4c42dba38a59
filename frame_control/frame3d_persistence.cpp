// Frame3D's host callbacks for a new control and for the property bag: every step is trapped on its
// own, so that one bad key costs that key alone.
#include "frame_control/frame3d.h"

#include "platform/drawing/system_colors.h"
#include "platform/runtime/numeric.h"
#include "platform/runtime/runtime_error.h"

namespace vellumo {

namespace {

// Zero, negative and NaN sizes are refused alike, since NaN also fails size > 0. The rest of the
// label's font is kept, and setLabelFont stores the result in points.
void setLabelSize(CaptionLabel& label, float size) {
    if (!(size > 0.0f))
        hosting::raiseInvalidPropertyValue(QStringLiteral("Label"));
    QFont font = label.font();
    font.setPointSizeF(size);
    label.setLabelFont(font);
}

// Every font change goes through a copy and setLabelFont. The label therefore refreshes, its
// onChanged is called, and the font stays in points.
template <class Change> void changeFont(CaptionLabel& label, Change change) {
    QFont font = label.font();
    change(font);
    label.setLabelFont(font);
}

} // namespace

// Sets the defaults of a newly placed control: the fields first, then the labels that read them.
void Frame3D::UserControl_InitProperties() {
    const char* p = "UserControl_InitProperties";
    trap(p, true, [&] { m_BevelWidth = 3; });
    trap(p, true, [&] { m_BorderType = FrameInserted; });
    // containerBackColor may fail. Because this step is trapped alone, that leaves BackColor as it
    // was and the other defaults are still set.
    trap(p, true, [&] { m_BackColor = containerBackColor(); });
    trap(p, true, [&] { m_Border3DHighlight = syscolor::ButtonHighlight; });
    trap(p, true, [&] { m_Border3DShadow = syscolor::ButtonShadow; });
    trap(p, true, [&] { m_Enabled = true; });
    trap(p, true, [&] { m_FloodPercent = 0; });
    trap(p, true, [&] { m_FloodShowPct = false; });
    trap(p, true, [&] { m_FloodType = LeftToRight; });
    // The flood colour starts as whatever fill colour the surface holds at this point.
    trap(p, true, [&] { m_FloodColor = surface_.FillColor; });
    // This runs after the highlight is set, so the shadow caption takes the highlight colour just
    // given.
    trap(p, true, [&] { lblCaptionShadow_->setForeColor(m_Border3DHighlight); });
    trap(p, true, [&] { lblCaption_->setUseMnemonic(false); });
    trap(p, true, [&] { lblCaptionShadow_->setUseMnemonic(false); });
    trap(p, true, [&] { m_CaptionLocation = InsideFrame; });
    trap(p, true, [&] { m_CornerRadius = 7; });
    // The diameter is derived after the radius it doubles: a radius of 7 gives a diameter of 14.
    trap(p, true, [&] { m_CornerDiameter = num::mul32(2, m_CornerRadius); });
}

void Frame3D::UserControl_ReadProperties(const PropertyBag& PropBag) {
    const char* p = "UserControl_ReadProperties";
    // Keys are plain ASCII names. Each read names the value to use when the bag has no such key.
    auto read = [&](const char* key, const PropertyValue& defaultValue) {
        return PropBag.ReadProperty(QString::fromLatin1(key), defaultValue);
    };
    // 1. The control's own fields, as stored: no notify, no repaint, no clamping.
    trap(p, true, [&] { m_BorderType = read("BorderType", std::int32_t{1}).toInt32(); });
    trap(p, true, [&] { m_BevelWidth = read("BevelWidth", std::int32_t{3}).toInt32(); });
    trap(p, true, [&] { m_BevelInner = read("BevelInner", std::int32_t{0}).toInt32(); });
    trap(p, true, [&] { m_Caption3D = read("Caption3D", std::int32_t{0}).toInt32(); });
    trap(p, true, [&] { m_CaptionAlignment = read("CaptionAlignment", std::int32_t{0}).toInt32(); });
    trap(p, true, [&] { m_CaptionLocation = read("CaptionLocation", std::int32_t{0}).toInt32(); });
    // The default is looked up first: a container without BackColor fails the whole step.
    trap(p, true, [&] { m_BackColor = read("BackColor", containerBackColor()).toInt32(); });
    trap(p, true, [&] { m_Border3DHighlight = read("Border3DHighlight", syscolor::ButtonHighlight).toInt32(); });
    trap(p, true, [&] { m_Border3DShadow = read("Border3DShadow", syscolor::ButtonShadow).toInt32(); });
    trap(p, true, [&] { m_Enabled = read("Enabled", true).toBool(); });
    // The key CornerDiameter holds the radius, as the write side stores it. Example: a stored 7
    // gives radius 7, and the next step gives diameter 14. If this read fails, the diameter is
    // still doubled from the radius already held.
    trap(p, true, [&] { m_CornerRadius = read("CornerDiameter", std::int32_t{7}).toInt32(); });
    trap(p, true, [&] { m_CornerDiameter = num::mul32(2, m_CornerRadius); });
    trap(p, true, [&] { m_FloodPercent = read("FloodPercent", std::int32_t{0}).toInt32(); });
    trap(p, true, [&] { m_FloodShowPct = read("FloodShowPct", false).toBool(); });
    trap(p, true, [&] { m_FloodType = read("FloodType", std::int32_t{0}).toInt32(); });
    // FillColor is not read yet, so the default is the surface's design fill colour.
    trap(p, true, [&] { m_FloodColor = read("FloodColor", surface_.FillColor).toInt32(); });
    trap(p, true, [&] { m_FillGradient = read("FillGradient", std::int32_t{0}).toInt32(); });

    // 2. The surface's settings, each defaulting to its current value.
    trap(p, true, [&] { surface_.FillColor = read("FillColor", surface_.FillColor).toInt32(); });
    // Fill style, draw style and pointer go through their setters rather than straight into the
    // fields, unlike FillColor. A setter that fails costs only its own key.
    trap(p, true, [&] { setSurfaceFillStyle(read("FillStyle", surface_.FillStyle).toInt16()); });
    trap(p, true, [&] { setSurfaceDrawStyle(read("DrawStyle", surface_.DrawStyle).toInt16()); });
    trap(p, true, [&] { setSurfaceMousePointer(read("MousePointer", surface_.MousePointer).toInt16()); });
    trap(p, true, [&] {
        surface_.MouseIcon = read("MouseIcon", surface_.MouseIcon).toPicture();
        // The pointer is read before its picture: a custom pointer (99) takes the picture now.
        if (surface_.MousePointer == 99)
            setSurfaceMousePointer(surface_.MousePointer);
    });
    trap(p, true, [&] { surface_.Picture = read("Picture", surface_.Picture).toPicture(); });

    // 3. lblCaption only; the shadow copies it in step 5.
    CaptionLabel& caption = *lblCaption_;
    // setAlignmentCode raises on a stored code outside 0 to 2, so a bad value fails this key and
    // the label keeps the alignment it had.
    trap(p, true, [&] { caption.setAlignmentCode(read("CaptionMAlignment", caption.Alignment()).toInt16()); });
    trap(p, true, [&] {
        // The stored font lends its name to the label's own font; the single keys do the rest.
        const QFont stored = read("Font", caption.font()).toFont();
        // Only the family is taken from the stored Font. Bold, italic, size, strike-out and
        // underline come from their own keys below, each defaulting to what the label holds at
        // that point.
        changeFont(caption, [&](QFont& f) { f.setFamily(stored.family()); });
    });
    trap(p, true, [&] {
        const bool v = read("FontBold", caption.font().bold()).toBool();
        changeFont(caption, [&](QFont& f) { f.setBold(v); });
    });
    trap(p, true, [&] {
        const bool v = read("FontItalic", caption.font().italic()).toBool();
        changeFont(caption, [&](QFont& f) { f.setItalic(v); });
    });
    trap(p, true, [&] {
        // This is read after Font, so a FontName key overrides the family just taken from Font.
        const QString v = read("FontName", caption.font().family()).toText();
        changeFont(caption, [&](QFont& f) { f.setFamily(v); });
    });
    // The default is the label's size in points, which pointSize never gives as 0 or less. A
    // stored size of 0 or less fails this key in setLabelSize.
    trap(p, true, [&] { setLabelSize(caption, read("FontSize", caption.pointSize()).toFloat()); });
    trap(p, true, [&] {
        const bool v = read("FontStrikethru", caption.font().strikeOut()).toBool();
        changeFont(caption, [&](QFont& f) { f.setStrikeOut(v); });
    });
    trap(p, true, [&] {
        const bool v = read("FontUnderline", caption.font().underline()).toBool();
        changeFont(caption, [&](QFont& f) { f.setUnderline(v); });
    });
    trap(p, true, [&] { caption.setForeColor(read("ForeColor", caption.ForeColor()).toInt32()); });
    // Each setter refreshes the label, so the shown text is worked out again when UseMnemonic
    // arrives next.
    trap(p, true, [&] { caption.setCaption(read("Caption", caption.Caption()).toText()); });
    trap(p, true, [&] { caption.setUseMnemonic(read("UseMnemonic", caption.UseMnemonic()).toBool()); });

    // 4. A saved percentage display wins over the saved caption.
    trap(p, true, [&] {
        // The text is built from the flood percentage read in step 1: a FloodPercent of 40 shows
        // "40%".
        if (m_FloodShowPct)
            setBothCaptions(QString::number(m_FloodPercent) + QLatin1Char('%'));
    });

    // 5. The shadow takes everything from the caption but its colour.
    CaptionLabel& shadow = *lblCaptionShadow_;
    // This runs after step 4, so the shadow copies whatever caption the label ends with, the
    // percentage included.
    trap(p, true, [&] { shadow.setAlignmentCode(caption.Alignment()); });
    // The whole font is copied at once, as it stands after all the font keys of step 3.
    trap(p, true, [&] { shadow.setLabelFont(caption.font()); });
    trap(p, true, [&] { shadow.setCaption(caption.Caption()); });
    trap(p, true, [&] { shadow.setUseMnemonic(caption.UseMnemonic()); });
    // The shadow's colour is the frame's highlight, not the stored ForeColor, which belongs to the
    // caption alone.
    trap(p, true, [&] { shadow.setForeColor(m_Border3DHighlight); });
}

void Frame3D::UserControl_WriteProperties(PropertyBag& PropBag) {
    const char* p = "UserControl_WriteProperties";
    // Each value comes as a function that is called inside the trap. A failure while getting a
    // value, not only while writing it, therefore costs that key alone.
    auto write = [&](const char* key, const std::function<PropertyValue()>& value) {
        trap(p, true, [&] { PropBag.WriteProperty(QString::fromLatin1(key), value()); });
    };
    const CaptionLabel& caption = *lblCaption_;
    write("BorderType", [&] { return m_BorderType; });
    write("BevelWidth", [&] { return m_BevelWidth; });
    write("BevelInner", [&] { return m_BevelInner; });
    write("Caption3D", [&] { return m_Caption3D; });
    write("CaptionAlignment", [&] { return m_CaptionAlignment; });
    write("CaptionLocation", [&] { return m_CaptionLocation; });
    write("BackColor", [&] { return m_BackColor; });
    write("CornerDiameter", [&] { return m_CornerRadius; }); // the radius, under the older name
    write("FillColor", [&] { return surface_.FillColor; });
    write("FillStyle", [&] { return surface_.FillStyle; });
    write("DrawStyle", [&] { return surface_.DrawStyle; });
    write("FloodPercent", [&] { return m_FloodPercent; });
    write("FloodShowPct", [&] { return m_FloodShowPct; });
    write("FloodType", [&] { return m_FloodType; });
    write("FloodColor", [&] { return m_FloodColor; });
    write("FillGradient", [&] { return m_FillGradient; });
    // MousePointer is written before MouseIcon, the order in which the reading takes them.
    write("MousePointer", [&] { return surface_.MousePointer; });
    write("MouseIcon", [&] { return surface_.MouseIcon; });
    write("Picture", [&] { return surface_.Picture; });
    write("Border3DHighlight", [&] { return m_Border3DHighlight; });
    write("Border3DShadow", [&] { return m_Border3DShadow; });
    write("Enabled", [&] { return m_Enabled; });
    write("CaptionMAlignment", [&] { return caption.Alignment(); });
    // The whole font is stored, and each part also under its own key. On reading, Font lends only
    // its family and the single keys give the rest.
    write("Font", [&] { return caption.font(); });
    write("FontBold", [&] { return caption.font().bold(); });
    write("FontItalic", [&] { return caption.font().italic(); });
    write("FontName", [&] { return caption.font().family(); });
    write("FontSize", [&] { return caption.pointSize(); }); // in points, as the reading wants it
    write("FontStrikethru", [&] { return caption.font().strikeOut(); });
    write("FontUnderline", [&] { return caption.font().underline(); });
    write("ForeColor", [&] { return caption.ForeColor(); });
    // The caption is written with its "&" marks as given, not as the text shown.
    write("Caption", [&] { return caption.Caption(); });
    write("UseMnemonic", [&] { return caption.UseMnemonic(); });
}

} // namespace vellumo
