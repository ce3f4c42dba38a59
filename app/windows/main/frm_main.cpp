#include "app/windows/main/frm_main.h"

#include "app/core/text_ids.h"
#include "app/station/mod_update.h"
#include "app/store/message_tables.h"
#include "app/ui/bring_to_front.h"
#include "app/ui/push_button.h"
#include "app/ui/status_line.h"
#include "app/ui/window_translation.h"
#include "platform/richtext/rich_text_viewer.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/tesk_toolbar.h"
#include "platform/widgets/top_most.h"
#include "platform/widgets/x11_stacking.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");
constexpr std::int16_t kFailureColour = 192;
constexpr int kIconInformation = 1;
constexpr int kIconError = 3;
} // namespace

frmMain::frmMain(Station& station, ControlLoader& loader, QWidget* parent)
    : QWidget(parent), station_(station), state_(station.state()), loader_(loader),
      endProcess_([] { QCoreApplication::exit(0); }) {
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(kTitle);
    buildWindow();
    buildMenus();
    station_.setView(this);
}

frmMain::~frmMain() {
    station_.setView(nullptr);
    // The windows that report here go before it.
    delete frmSendMessage_.data();
}

void frmMain::buildWindow() {
    const QIcon icon = Station::ProgramIcon(state_.ProgramFolder());
    setWindowIcon(icon);
    resize(620, 507); // 7605 twips high, as the window was designed

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);

    TeskToolbar1 = new TeskToolbar(this);
    TeskToolbar1->setObjectName(QStringLiteral("TeskToolbar1"));
    buildToolbar();
    navigation_ = std::make_unique<MessageNavigation>(*TeskToolbar1);
    navigation_->LoneRowStays = true;
    layout->addWidget(TeskToolbar1);

    auto* fields = new QGridLayout;
    const QString labels[3] = {QStringLiteral("De :"), QStringLiteral("Date :"), QStringLiteral("A :")};
    for (int i = 0; i < 3; ++i)
        Text1[static_cast<std::size_t>(i)] = MessageNavigation::AddMessageField(*fields, this, i, labels[i]);
    layout->addLayout(fields);

    TXTextControl1 = new RichTextViewer(this);
    TXTextControl1->setObjectName(QStringLiteral("TXTextControl1"));
    layout->addWidget(TXTextControl1, 1);

    auto* bottom = new QHBoxLayout;
    StatusBar1 = new StatusLine(loader_, this);
    bottom->addWidget(StatusBar1, 1);
    HelpMnu = new PushButton(loader_, QStringLiteral("HelpMnu"), QStringLiteral("?"), this);
    HelpMnu->setFixedSize(24, 22);
    HelpMnu->setToolTip(QStringLiteral("Aide"));
    HelpMnu->setClick([this] { HelpMnu_Click(); });
    bottom->addWidget(HelpMnu);
    layout->addLayout(bottom);

    // The online update's download indicator: hidden but while a download runs.
    auto* btnDownload = new QLabel(QStringLiteral("Téléchargement..."), this);
    btnDownload->setObjectName(QStringLiteral("btnDownload"));
    btnDownload->setVisible(false);
    bottom->insertWidget(1, btnDownload);
    connect(&station_.updater(), &modUpdate::DownloadRunning, btnDownload, &QWidget::setVisible);

    // The picture of the tray icon (the station makes the icon from the same picture).
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(icon.pixmap(32, 32));
    Image1->hide();
}

// The window manager's close (the title bar's ×, often the only button there) is a quit like the
// others: it asks first, since ending stops reception, and No keeps the station running.
void frmMain::closeEvent(QCloseEvent* event) {
    if (unloaded_) {
        event->accept();
        return;
    }
    event->ignore();
    if (askQuit())
        quitAfterYes();
    else
        HideToTray();
}

void frmMain::HideToTray() {
    // Hidden with nothing in a notification area to click, the window would be out of reach: it goes
    // to the task bar and the window list instead.
    if (station_.TrayIconVisible())
        hide();
    else
        showMinimized();
}

void frmMain::TrayGone() {
    if (!unloaded_ && isHidden())
        showMinimized();
}

void frmMain::ShowRequested(const QByteArray& activationToken) {
    if (unloaded_)
        return;
    // A Wayland compositor takes the token from the environment as the window asks for the focus.
    if (!activationToken.isEmpty() && OnWaylandOnly())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken);
    if (isMinimized())
        showNormal();
    raiseOpen(this);
    if (OnX11()) {
        WaitUntilShown(this);
        ActivateFromStart(this, activationToken);
    }
}

// ---- start-up -------------------------------------------------------------------------------------

void frmMain::Form_Load() {
    // The station has run its steps (Station::Start): the lock, the settings with the language and its
    // string table, the store, the station's name, the server and the tray icon.

    // The language menu, and the window in the language.
    FillLanguageMenu();
    const bool hasLanguages = mnuLanguage->menuAction()->isVisible();
    if (hasLanguages && !state_.Settings.CurrentLanguage.isEmpty())
        ApplyLanguage(state_.Localisation, this, state_.Settings.CurrentLanguage);
    markCurrentLanguage();
    // What the viewer says under a message too large to be shown whole.
    TXTextControl1->setCutNotice(state_.GetString(txt::CutNotice));

    // The messages: nothing to browse yet, then the station's messages, the newest shown.
    DataDB_Reposition();
    showMessages();

    // What failed at start-up without stopping the program: it keeps running in the tray. Every failure
    // is told, in one text: one after the other, each would overwrite the one before on the status line,
    // and the tray shows only the last balloon of a turn.
    if (const QStringList reports = station_.StartReports(); !reports.isEmpty()) {
        StatusBar1_SimpleText(reports.join(QStringLiteral(" — ")), kFailureColour, false);
        // A station that cannot receive must be seen: its balloon is an error, which a desktop keeps.
        ShowSystrayMessage(reports.join(u'\n'), QString(), kIconError);
    }

    // The viewer only displays.
    TXTextControl1->setDisplayMode(true);

    // A tray whose host shows the icon's menu itself gets the tray menu.
    station_.setTrayMenu(mnuSystray);

    // Topmost when asked for, then into the tray. The window is hidden at once, so it only
    // takes the property here (showing it on the way would flash it on the desktop). A desktop without
    // a notification area would leave nothing to click: the window is shown there.
    if (state_.Settings.IsAlwaysOnTop)
        SetStaysOnTop(this, true);
    if (station_.TrayIconVisible())
        hide();
    else
        show();
}

void frmMain::FillLanguageMenu() {
    int next = 0;
    for (const QString& name : state_.Localisation.Languages()) {
        if (next >= static_cast<int>(mnuLocalize.size())) {
            QAction* item = mnuLanguage->addAction(QString());
            item->setObjectName(QStringLiteral("mnuLocalize"));
            modLocalisation::SetControlIndex(item, next);
            const int index = next;
            connect(item, &QAction::triggered, this, [this, index] { mnuLocalize_Click(index); });
            mnuLocalize.push_back(item);
        }
        mnuLocalize[static_cast<std::size_t>(next)]->setText(name);
        ++next;
    }
    const bool any = next > 0;
    Sep6->setVisible(any);
    mnuLanguage->menuAction()->setVisible(any);
}

void frmMain::markCurrentLanguage() {
    for (QAction* item : mnuLocalize) {
        item->setCheckable(true);
        item->setChecked(!item->text().isEmpty() && item->text() == state_.Settings.CurrentLanguage);
    }
}

void frmMain::showMessages() {
    DataDB = station_.receivedMessages();
    navigation_->setRows(DataDB);
    if (!DataDB)
        return;
    connect(DataDB, &ReceivedMessages::currentChanged, this, [this] { DataDB_Reposition(); });
    // Any row at all (both ends at once only when there is none): counting them all is not needed.
    if (!(DataDB->bof() && DataDB->eof()))
        navigation_->ShowNewest();
}

// ---- language, quit and close ---------------------------------------------------------------------

void frmMain::mnuLocalize_Click(int Index) {
    if (Index < 0 || Index >= static_cast<int>(mnuLocalize.size()))
        return;
    const QString caption = mnuLocalize[static_cast<std::size_t>(Index)]->text();
    // The tick stays on the language in use until the restart (a click toggles it).
    markCurrentLanguage();
    state_.Settings.SaveLanguage(caption);
    if (caption == state_.Settings.CurrentLanguage)
        return;
    ui().messageBox(state_.GetString(txt::RestartForLanguage), mb::Exclamation | mb::OkOnly, kTitle);
    RestartRequested = true;
    mnuQuit_Click();
}

bool frmMain::askQuit() {
    const QString prompt = state_.GetString(txt::QuitAsk);
    const QString title = state_.GetString(txt::QuitTitle);
    return ui().messageBox(prompt, mb::YesNo | mb::Question | mb::SystemModal, title) == mb::Yes;
}

void frmMain::mnuQuit_Click() {
    if (!askQuit())
        return;
    quitAfterYes();
}

void frmMain::quitAfterYes() {
    // The folder is free for the next copy before anything else happens.
    station_.ReleaseLock();
    if (RestartRequested)
        station_.StartLauncherForRestart();
    unloadMainWindow();
    ui().doEvents();
}

void frmMain::EndWithoutAsking() {
    unloadMainWindow();
}

void frmMain::unloadMainWindow() {
    if (unloaded_)
        return;
    unloaded_ = true;
    Form_QueryUnload();
    Form_Unload();
}

void frmMain::Form_QueryUnload() {
    station_.RemoveTrayIcon();
}

void frmMain::Form_Unload() {
    station_.ReleaseLock();
    // The other windows go first; senders still waiting for a reply are abandoned.
    for (QPointer<QWidget>* window :
         {&frmNetWorkExplorer_, &frmOptions_, &frmPurge_, &frmSendedMessages_, &frmSendMessage_}) {
        if (*window)
            (*window)->close();
    }
    hide();
    ui().doEvents();
    if (endProcess_)
        endProcess_();
}

// ---- a received message ---------------------------------------------------------------------------

void frmMain::ReceivedRowStored() {
    navigation_->AtEnd = true;
}

void frmMain::ShowReceived() {
    // Several messages stored before the show are shown once: the newest.
    if (rowShowPending_ && !navigation_->Asking())
        showCurrentRow();
    // A failure on the status line is old news once a message has come in (the station listens and is
    // reached), unless senders are still out: their outcome is still to be told.
    if (StatusBar1->foreColor() == kFailureColour && !state_.Slots.AnyBusy())
        StatusBar1_SimpleText(QString(), 0, false);
    if (OnWaylandOnly()) {
        // A Wayland compositor gives the keyboard to a window that comes up, and cannot be asked to raise
        // one: the message waits in the window, and a notification says it came.
        announceArrival();
        return;
    }
    BringToFront(*this, state_.Settings.IsAlwaysOnTop);
}

void frmMain::announceArrival() {
    QString from;
    if (DataDB && DataDB->count() > 0) {
        try {
            from = DataDB->current().FROM;
        } catch (const RuntimeError&) {
        }
    }
    ShowSystrayMessage(state_.GetString(txt::MessageArrivedFrom).replace(QStringLiteral("%1"), from), kTitle,
                       kIconInformation);
    arrivalBalloon_ = true;
}

void frmMain::f_cSystray_BalloonClick() {
    // Only the notification of an arrived message leads somewhere: to that message.
    if (!arrivalBalloon_)
        return;
    arrivalBalloon_ = false;
    if (isMinimized())
        showNormal();
    f_cSystray_MouseDblClick(1);
}

} // namespace vellumo
