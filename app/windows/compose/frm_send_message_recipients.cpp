// frmSendMessage: the recipient sources, the favourites and the send.
#include "app/windows/compose/frm_send_message.h"

#include "app/core/mod_vellumo.h"
#include "app/core/text_ids.h"
#include "app/messaging/lan_server_source.h"
#include "app/messaging/outbox.h"
#include "app/messaging/peer_message.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "app/ui/push_button.h"
#include "app/ui/recipients_line.h"
#include "platform/richtext/rich_text_editor.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"

#include <QApplication>
#include <QDateTime>
#include <QLineEdit>
#include <QListWidget>
#include <QStyle>

namespace vellumo {

namespace {

// The favourites, their file made from its template when missing.
Favourites openFavourites(const modVellumo& state) {
    return Favourites(state.DataFolder(), state.ProgramFolder());
}

// The hourglass on the screen and on one button while a source fills the list.
class Hourglass {
public:
    explicit Hourglass(QWidget* button) : button_(button) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        button_->setCursor(Qt::WaitCursor);
    }
    ~Hourglass() {
        if (button_)
            button_->unsetCursor();
        QApplication::restoreOverrideCursor();
    }
    Hourglass(const Hourglass&) = delete;
    Hourglass& operator=(const Hourglass&) = delete;

private:
    QPointer<QWidget> button_;
};

} // namespace

void frmSendMessage::setSourceButton1Visible(bool visible) {
    Command1[1]->setVisible(visible);
    Command1[0]->setVisible(!visible);
}

void frmSendMessage::Command1_Click(int Index) {
    SavedMode = Index == 2;
    ListView1->setToolTip(SavedMode ? text(txt::FavouritesToolTip) : QString());
    if (Command1[1]->isHidden()) {
        setSourceButton1Visible(true);
        return;
    }
    QPointer<frmSendMessage> self(this);
    // The names as unchecked computers, and the list with its OK button over the message.
    auto showList = [this](const QStringList& names) {
        const QIcon icon = style()->standardIcon(QStyle::SP_ComputerIcon);
        for (const QString& name : names) {
            auto* item = new QListWidgetItem(icon, name, ListView1);
            item->setCheckState(Qt::Unchecked);
        }
        ListView1->show();
        ListView1->raise();
        btnOk->show();
        btnOk->raise();
        ListView1->update();
        ListView1->setFocus();
    };
    if (Index == 1) {
        {
            Hourglass wait(Command1[1]);
            ui().doEvents();
            if (!self)
                return;
            ListView1->clear();
            const ServerList list = lan_.EnumServers(-1);
            if (!self)
                return;
            if (!list.Success && list.ErrorCode != 0)
                MODnETwORK::NetErrorText(list.ErrorCode, false);
            if (!self)
                return;
            QStringList names;
            if (list.Success) {
                for (const ServerEntry& entry : list.Servers)
                    names << entry.Name;
            }
            setSourceButton1Visible(false);
            showList(names);
        }
        return;
    }
    if (Index == 2) {
        Hourglass wait(Command1[2]);
        ui().doEvents();
        if (!self)
            return;
        ListView1->clear();
        QStringList names;
        try {
            Favourites favourites = openFavourites(state_);
            if (favourites.count() > 0) {
                for (favourites.moveFirst(); !favourites.eof(); favourites.moveNext())
                    names << favourites.current().Name;
            }
        } catch (const RuntimeError&) {
            // Errors while listing the favourites are ignored: what was read is shown.
        }
        if (names.isEmpty()) {
            beep();
            return;
        }
        showList(names);
        return;
    }
    if (Index == 3 && ShowPeerScan)
        ShowPeerScan();
}

void frmSendMessage::btnOk_Click() {
    TransferCheckedRecipients();
}

void frmSendMessage::ListView1_DblClick() {
    TransferCheckedRecipients();
}

void frmSendMessage::TransferCheckedRecipients() {
    QString line = Text1->text();
    QStringList added;
    for (int i = 0; i < ListView1->count(); ++i) {
        const QListWidgetItem* item = ListView1->item(i);
        if (item->checkState() != Qt::Checked)
            continue;
        // Whole entries of the line as it stands, typed or picked ("APC2;" does not hold PC2).
        const QString before = line;
        line = RecipientsLine::Append(line, item->text());
        if (line != before)
            added << item->text();
    }
    Text1->setText(line);
    for (const QString& name : added)
        AddCorrespondent(name);
    btnOk->hide();
    ListView1->hide();
    setSourceButton1Visible(true);
}

void frmSendMessage::ListView1_Click() {
    for (QListWidgetItem* item : ListView1->selectedItems())
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmSendMessage::ListView1_MouseDown(int Button) {
    MouseButton = static_cast<std::int16_t>(Button);
}

void frmSendMessage::ListView1_MouseUp() {
    MouseButton = 0;
}

void frmSendMessage::ListView1_ItemClick(QListWidgetItem* Item) {
    if (!Item || MouseButton != 2 || !SavedMode)
        return;
    const QString name = Item->text();
    QPointer<QListWidget> list(ListView1);
    const int answer = ui().messageBox(text(txt::RemoveFavouriteAsk) + QStringLiteral("\r\n") + name,
                                       mb::YesNo | mb::Question | mb::SystemModal, text(txt::RemoveFavouriteTitle));
    if (answer != mb::Yes || !list)
        return;
    // The item may have gone while the box was up; the one of that name goes.
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->text() == name) {
            delete list->takeItem(i);
            break;
        }
    }
    DeleteCorrespondent(name);
}

void frmSendMessage::cmdErase_Click() {
    Text1->clear();
}

void frmSendMessage::Text1_ShowRecipientSource() {
    bool any = false;
    try {
        any = openFavourites(state_).count() > 0;
    } catch (const RuntimeError&) {
    }
    Command1_Click(any ? 2 : 1);
}

void frmSendMessage::AddCorrespondent(const QString& Name) {
    Outbox(state_, reports_).AddCorrespondent(Name);
}

void frmSendMessage::DeleteCorrespondent(const QString& Name) {
    try {
        openFavourites(state_).remove(Name);
    } catch (const RuntimeError&) {
        // Silently nothing.
    }
}

QString frmSendMessage::DefaultTooLargeText() {
    return QString::fromUtf8(txt::French(txt::MessageTooLarge));
}

namespace {
QString megabytes(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / 1e6, 'f', 1);
}
} // namespace

bool frmSendMessage::PasteFits(qint64 addedRtfBytes) {
    const PeerMessage now{state_.Settings.LocalStationName, PeerMessage::DateText(QDateTime::currentDateTime()),
                          Text1->text(), TXTextControl1->plainText(), TXTextControl1->rtfText()};
    // Enciphered, every byte of the body travels as two hexadecimal digits.
    const qint64 added = state_.Settings.CryptAll ? 2 * addedRtfBytes : addedRtfBytes;
    const qint64 size = now.BodySize(state_.Settings.CryptAll) + added;
    if (size <= MaxBodyBytes)
        return true;
    ui().messageBox(text(txt::PasteTooLarge).arg(megabytes(size), megabytes(MaxBodyBytes)), mb::Exclamation,
                    text(txt::ErrorTitle));
    return false;
}

void frmSendMessage::SendToRecipients() {
    // A second click while the senders start (each lets the event loop run) would send it twice.
    if (sending_)
        return;
    sending_ = true;
    QPointer<frmSendMessage> self(this);

    // Everything needed after the send is taken here: the senders let the event loop run, and this
    // window may go meanwhile.
    modVellumo& state = state_;
    const QPointer<QWidget> mainWindow = mainWindow_;
    const std::function<void()> iconize = IconizeMainWindow;
    const QString line = Text1->text();

    // Every station the line names, once (the line itself is stored and sent as typed).
    Outbox outbox(state, reports_);
    outbox.MaxBodyBytes = MaxBodyBytes;
    const Outbox::Outcome sent =
        outbox.Send(line, RecipientsLine::Stations(line), TXTextControl1->plainText(), TXTextControl1->rtfText());

    // A refused message stays in the window for the user to change it; with no free slot, what was
    // started goes on.
    if (sent.result != Outbox::Result::Started) {
        QString prompt;
        switch (sent.result) {
        case Outbox::Result::HoldsSeparator:
            prompt = state.GetString(txt::HoldsSeparator);
            break;
        case Outbox::Result::TooLarge:
            prompt = state.GetString(txt::MessageTooLarge).arg(megabytes(sent.bodySize), megabytes(sent.cap));
            break;
        default:
            prompt = state.GetString(txt::NoFreeSender);
            break;
        }
        ui().messageBox(prompt, mb::Exclamation, state.GetString(txt::ErrorTitle));
        if (self)
            self->sending_ = false;
        return;
    }

    if (self) {
        self->sending_ = false;
        self->close();
    }
    if (state.Settings.IconizeAfterSend && mainWindow) {
        if (iconize)
            iconize();
        else
            mainWindow->hide();
    }
}

} // namespace vellumo
