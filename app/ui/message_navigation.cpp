/*
 * Browses a recordset of messages one row at a time. Button clicks set the AtStart and AtEnd flags
 * and move the cursor. Reposition, which runs after the row changes, pulls an out-of-range cursor
 * back to the end it passed and enables the toolbar buttons to match. Every move goes through
 * moveTo, which swallows the runtime error of stepping past an end so that the next Reposition can
 * correct it. Static helpers colour a message's fields by date and build its read-only field rows.
 */
#include "app/ui/message_navigation.h"

#include "app/core/mod_localisation.h"
#include "app/core/mod_vellumo.h"
#include "app/core/row_cursor.h"
#include "app/core/text_ids.h"
#include "platform/drawing/system_colors.h"
#include "platform/richtext/rich_text_viewer.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/tesk_toolbar.h"

#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <optional>

namespace vellumo {

void MessageNavigation::setButtons(bool first, bool previous, bool next, bool last, bool del) {
    toolbar_.setButtonEnabled(NavigationButton::Delete, del);
    toolbar_.setButtonEnabled(NavigationButton::Last, last);
    toolbar_.setButtonEnabled(NavigationButton::Next, next);
    toolbar_.setButtonEnabled(NavigationButton::Previous, previous);
    toolbar_.setButtonEnabled(NavigationButton::First, first);
}

// Calls the given RowCursor member on the cursor. With no cursor set, nothing happens.
void MessageNavigation::moveTo(void (RowCursor::*move)()) {
    if (!rows_)
        return;
    try {
        (rows_->*move)();
    } catch (const RuntimeError&) {
        // Moving before the first or after the last row is corrected by the next reposition.
    }
}

bool MessageNavigation::Reposition() {
    // No row at all: both ends at once (counting the rows is not needed to know it).
    if (!rows_ || (rows_->bof() && rows_->eof())) {
        setButtons(false, false, false, false, false);
        return false;
    }
    // The buttons are not set here: the reposition that follows the move to the last row sets them
    // from the flags marked here.
    if (rows_->eof()) {
        AtEnd = true;
        AtStart = false;
        moveTo(&RowCursor::moveLast); // repositions again
        return false;
    }
    if (rows_->bof()) {
        AtEnd = false;
        AtStart = true;
        moveTo(&RowCursor::moveFirst);
        return false;
    }
    // Order matters here. A lone row wins over the flags, and AtEnd is checked before AtStart. For
    // example, AtEnd with several rows turns First, Previous and Delete on and Next and Last off.
    if (LoneRowStays && rows_->singleRow())
        setButtons(false, false, false, false, true);
    else if (AtEnd)
        setButtons(true, true, false, false, true);
    else if (AtStart)
        setButtons(false, false, true, true, true);
    else
        setButtons(true, true, true, true, true);
    return true;
}

void MessageNavigation::ShowNewest() {
    AtEnd = true;
    AtStart = false;
    moveTo(&RowCursor::moveLast);
}

bool MessageNavigation::ButtonClick(int Index, const modVellumo& state) {
    switch (Index) {
    case NavigationButton::First:
        AtEnd = false;
        AtStart = true;
        moveTo(&RowCursor::moveFirst);
        return true;
    case NavigationButton::Previous:
        AtEnd = false;
        AtStart = false;
        moveTo(&RowCursor::movePrevious);
        return true;
    case NavigationButton::Next:
        AtEnd = false;
        AtStart = false;
        moveTo(&RowCursor::moveNext);
        return true;
    case NavigationButton::Last:
        ShowNewest();
        return true;
    case NavigationButton::Delete: {
        // The question lets the event loop run: a message received meanwhile moves the recordset to
        // its new row. Yes deletes the row that was shown when the question was asked, never that one.
        std::optional<std::int64_t> shown;
        // shown stays empty when there is no cursor or the bookmark cannot be read. A Yes then
        // deletes nothing and only shows the newest row.
        if (rows_) {
            try {
                shown = rows_->bookmark();
            } catch (const RuntimeError&) {
                // No row shown: nothing to delete.
            }
        }
        const QString prompt = state.GetString(txt::DeleteMessageAsk);
        const QString title = state.GetString(txt::DeleteMessageTitle);
        // The flag brackets the modal question so that Asking() is true while the event loop runs
        // inside it.
        asking_ = true;
        const int answer = ui().messageBox(prompt, mb::YesNo | mb::Question | mb::SystemModal, title);
        asking_ = false;
        // On No, or if the cursor was cleared during the question, nothing is deleted and the
        // flags keep their values.
        if (answer != mb::Yes || !rows_)
            return true;
        if (shown) {
            try {
                rows_->setBookmark(*shown);
                rows_->deleteCurrent();
            } catch (const RuntimeError&) {
                // A delete that fails (or a row gone meanwhile) is not reported.
            }
        }
        // After Yes, even when nothing was deleted, the window switches to AtEnd and moves to the
        // last row.
        ShowNewest();
        return true;
    }
    default:
        return false;
    }
}

std::int32_t MessageNavigation::DateColour(const QDateTime& when) {
    const QString format = QStringLiteral("dd/MM/yyyy");
    // Both dates become day/month/year strings, so only the calendar day counts. A message at
    // 00:01 today gets TodayColour; one at 23:59 yesterday gets OlderColour.
    return when.date().toString(format) == QDate::currentDate().toString(format) ? TodayColour : OlderColour;
}

void MessageNavigation::ColourMessage(std::span<QLineEdit* const> boxes, RichTextViewer& viewer, std::int32_t colour) {
    // The 0x00BBGGRR value is converted once and then used as the Base palette role of each
    // non-null box and as the viewer's background.
    const QColor c = SystemColors::toQColor(colour);
    for (QLineEdit* box : boxes) {
        if (!box)
            continue;
        QPalette p = box->palette();
        p.setColor(QPalette::Base, c);
        box->setPalette(p);
    }
    viewer.setBackColor(c);
}

// The label and the box share Index, so localisation can address them as a pair. They are parented
// to window and placed in columns 0 and 1 of row Index.
QLineEdit* MessageNavigation::AddMessageField(QGridLayout& fields, QWidget* window, int Index, const QString& caption) {
    auto* label = new QLabel(caption, window);
    label->setObjectName(QStringLiteral("Label1"));
    modLocalisation::SetControlIndex(label, Index);
    auto* box = new QLineEdit(window);
    box->setObjectName(QStringLiteral("Text1"));
    modLocalisation::SetControlIndex(box, Index);
    box->setReadOnly(true);
    fields.addWidget(label, Index, 0);
    fields.addWidget(box, Index, 1);
    return box;
}

} // namespace vellumo
