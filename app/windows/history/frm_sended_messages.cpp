/*
 * Builds the sent-messages window and keeps its view in step with the current row of SentMessages.
 * Form_Load opens the handle on the message database, connects its currentChanged to
 * DataDB_Reposition, and hands the handle to MessageNavigation, which moves the row for the
 * navigation and delete buttons. DataDB_Reposition enables send again and copy only while the
 * table has rows, and lets navigation_ decide whether a row is shown. When a row is shown, it
 * fills the date box, the recipients box and the viewer, and keeps the row's RTF and text for send
 * again. The new-message and send-again buttons only call the handlers set on the window.
 */
#include "app/windows/history/frm_sended_messages.h"

#include "app/core/text_ids.h"
#include "app/store/message_store.h"
#include "app/ui/window_translation.h"
#include "app/windows/history/history_toolbar.h"
#include "platform/drawing/system_colors.h"
#include "platform/richtext/rich_text_viewer.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/tesk_toolbar.h"
#include "platform/widgets/top_most.h"

#include <QDate>
#include <QGridLayout>
#include <QLineEdit>
#include <QStyle>
#include <QVBoxLayout>

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");

// Buttons 1 to 22: key, picture by standard icon name, design tooltip (UTF-8). No key: a separator. A button
// without an action in this window is kept hidden, as are the separators 15 to 21 that only fill the
// numbers up to 22.
constexpr DesignedButton kButtons[HistoryToolbar::ButtonCount] = {
    {"NewMail", "mail-message-new", "Nouveau Message", false},     // 1
    {"MailReponse", "mail-send", "Ré-envoyer", false},             // 2
    {"ResponseAll", "mail-reply-all", "Répondre à tous...", true}, // 3
    {nullptr, nullptr, nullptr, false},                            // 4
    {"Clipboard Copy", "edit-copy", "Copier...", false},           // 5
    {"Clipboard Cut", "edit-cut", "Couper...", true},              // 6
    {"Clipboard Paste", "edit-paste", "Coller...", true},          // 7
    {nullptr, nullptr, nullptr, false},                            // 8
    {"Debut", "go-first", "Premier message", false},               // 9
    {"Previous", "go-previous", "Précédent", false},               // 10
    {"Next", "go-next", "Suivant", false},                         // 11
    {"fin", "go-last", "Dernier message", false},                  // 12
    {"Supprimer", "edit-delete", "Supprimer", false},              // 13
    {nullptr, nullptr, nullptr, false},                            // 14
    {nullptr, nullptr, nullptr, true},                             // 15
    {nullptr, nullptr, nullptr, true},                             // 16
    {nullptr, nullptr, nullptr, true},                             // 17
    {nullptr, nullptr, nullptr, true},                             // 18
    {nullptr, nullptr, nullptr, true},                             // 19
    {nullptr, nullptr, nullptr, true},                             // 20
    {nullptr, nullptr, nullptr, true},                             // 21
    {"Annule2", "window-close", "Quitter", false},                 // 22
};

} // namespace

frmSendedMessages::frmSendedMessages(modVellumo& state, ControlLoader& /*loader*/, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
    setObjectName(QStringLiteral("frmSendedMessages"));
    setWindowTitle(QString::fromUtf8("Messages envoyés"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(620, 480);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    TeskToolbar1 = new TeskToolbar(this);
    TeskToolbar1->setObjectName(QStringLiteral("TeskToolbar1"));
    // The toolbar gets its buttons before MessageNavigation is made on it.
    buildToolbar();
    navigation_ = std::make_unique<MessageNavigation>(*TeskToolbar1);
    layout->addWidget(TeskToolbar1);

    auto* fields = new QGridLayout;
    // Only boxes 1 and 2 are made; Text1[0] stays null.
    Text1[1] = MessageNavigation::AddMessageField(*fields, this, 1, QStringLiteral("Date :"));
    Text1[2] = MessageNavigation::AddMessageField(*fields, this, 2, QStringLiteral("A :"));
    layout->addLayout(fields);

    TXTextControl1 = new RichTextViewer(this);
    TXTextControl1->setObjectName(QStringLiteral("TXTextControl1"));
    layout->addWidget(TXTextControl1, 1);
}

frmSendedMessages::~frmSendedMessages() {
    // The sent-messages handle is released here, in the destructor's body, before navigation_ and
    // the child widgets are destroyed.
    DataDB.reset();
}

void frmSendedMessages::buildToolbar() {
    TeskToolbar1->addDesignedButtons(kButtons);
    TeskToolbar1->setButtonClickHandler(
        [this](const TeskToolbar::Button& button) { TeskToolbar1_ButtonClick(button.index, button.key); });
}

void frmSendedMessages::Form_Load() {
    if (!state_.Settings.CurrentLanguage.isEmpty())
        ApplyLanguage(state_.Localisation, this, state_.Settings.CurrentLanguage);
    TXTextControl1->setCutNotice(state_.GetString(txt::CutNotice));

    try {
        DataDB = std::make_unique<SentMessages>(state_.DataFile(QString::fromLatin1(MessageStore::MessageDatabase)));
        // Every change of the current row, including those made by navigation_'s buttons, comes
        // back through currentChanged to DataDB_Reposition.
        connect(DataDB.get(), &SentMessages::currentChanged, this, [this] { DataDB_Reposition(); });
    } catch (const RuntimeError& e) {
        // Without its database the window shows an empty history; the program goes on.
        DataDB.reset();
        ui().logEvent(EventLogType::Error, kTitle, QString::fromUtf8("Messages envoyés : ") + e.description());
    }
    // setRows receives null when the database could not be opened; hasRows is then false
    // everywhere.
    navigation_->setRows(DataDB.get());
    // With rows, ShowNewest shows the newest message. Without rows, DataDB_Reposition is called
    // directly; it disables send again and copy and empties the view.
    if (DataDB && DataDB->count() > 0)
        navigation_->ShowNewest();
    else
        DataDB_Reposition();

    TXTextControl1->setDisplayMode(true);
    if (state_.Settings.IsAlwaysOnTop)
        SetTopMost(this);
}

bool frmSendedMessages::hasRows() const {
    return DataDB && DataDB->count() > 0;
}

void frmSendedMessages::DataDB_Reposition() {
    const bool rows = hasRows();
    // Send again and copy depend only on whether the table has rows, checked before navigation_
    // decides what is shown.
    TeskToolbar1->setButtonEnabled(HistoryToolbar::SendAgain, rows);
    TeskToolbar1->setButtonEnabled(HistoryToolbar::Copy, rows);
    // When navigation_ shows no row, the view is cleared only for an empty table; otherwise it
    // keeps the last message shown.
    if (!navigation_->Reposition()) {
        // An empty table shows nothing: not the message just deleted, nor anything to send again.
        if (!rows)
            clearMessage();
        return;
    }
    try {
        const Sent row = DataDB->current();
        Text1[1]->setText(row.OnDate);
        Text1[2]->setText(row.TO);
        TXTextControl1->loadMessage(row.RTF, row.Text);
        // The row's RTF and text are kept for send again. The recipients are read from box 2 at
        // the moment of the click.
        shownRtf_ = row.RTF;
        shownText_ = row.Text;
        // The boxes and the viewer take the colour that DateColour gives for the row's sending
        // date.
        MessageNavigation::ColourMessage(Text1, *TXTextControl1, MessageNavigation::DateColour(row.SendedDate));
    } catch (const RuntimeError&) {
        // A row that cannot be shown ends the handler quietly; the boxes keep what was set.
    }
}

void frmSendedMessages::clearMessage() {
    Text1[1]->clear();
    Text1[2]->clear();
    TXTextControl1->clear();
    shownRtf_.clear();
    shownText_.clear();
    // An empty view takes today's colour, not the colour of an older message.
    MessageNavigation::ColourMessage(Text1, *TXTextControl1, MessageNavigation::TodayColour);
}

void frmSendedMessages::TeskToolbar1_ButtonClick(int Index, const QString& /*Key*/) {
    switch (Index) {
    case HistoryToolbar::NewMessage:
        if (newMail_)
            newMail_();
        break;
    case HistoryToolbar::SendAgain:
        // Only a message that is there is sent again (a deleted one may still be in shownRtf_ had the
        // view not been cleared).
        if (resend_ && hasRows())
            resend_(Text1[2]->text(), shownRtf_, shownText_);
        break;
    case HistoryToolbar::Copy:
        TXTextControl1->clipboardCommand(2);
        break;
    case HistoryToolbar::First:
    case HistoryToolbar::Previous:
    case HistoryToolbar::Next:
    case HistoryToolbar::Last:
    case HistoryToolbar::Delete:
        // Moves and deletion go to navigation_, which is given the program state; any row change
        // it makes comes back through currentChanged.
        navigation_->ButtonClick(Index, state_);
        break;
    case HistoryToolbar::Close:
        close();
        break;
    default: // 3, 6, 7 and the separators have no action here
        break;
    }
}

} // namespace vellumo
