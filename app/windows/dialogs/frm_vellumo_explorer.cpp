/*
 * Lists the stations of the local networks that answer on the program's port, so the user can tick
 * them and hand them back as a recipients list. The first activation starts a scan. For each of
 * the station's own addresses except those starting "127.", ProbeCount sockets from the probes_
 * factory try hosts 1 to ProbeCount on that address's first three octets; the timer waits StepMs,
 * then moves on to the next address. Each successful Connect adds the host's name to Lvw. Closing
 * sets unloaded_, which every step checks after each doEvents. Probes freed inside one of their
 * own Connect events wait in graveyard_ until it has returned.
 */
#include "app/windows/dialogs/frm_vellumo_explorer.h"

#include "app/core/text_ids.h"
#include "app/messaging/mod_resolve_network_name.h"
#include "app/ui/push_button.h"
#include "app/ui/window_translation.h"
#include "platform/net/tcp_socket.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/top_most.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");
} // namespace

frmVellumoExplorer::frmVellumoExplorer(modVellumo& state, ControlLoader& loader, QWidget* parent,
                                       StreamSocketFactory probes)
    : ActivatedDialog(parent), state_(state),
      probes_(probes ? std::move(probes) : StreamSocketFactory(&TcpSocket::create)) {
    setObjectName(QStringLiteral("frmVellumoExplorer"));
    setWindowTitle(Caption());
    resize(330, 380);

    auto* layout = new QVBoxLayout(this);
    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setColumnCount(1);
    Lvw->setHeaderLabels({state_.GetString(txt::ConnectedUsers)});
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lvw->setIconSize(QSize(16, 16));
    connect(Lvw, &QTreeWidget::itemClicked, this, [this] { Lvw_Click(); });
    layout->addWidget(Lvw, 1);

    // lblLabel1 is never laid out or shown. It only holds the no-peer sentence, which Form_Load
    // copies into NoneUser after the language is applied.
    lblLabel1 = new QLabel(NoPeerText(), this);
    lblLabel1->setObjectName(QStringLiteral("lblLabel1"));
    lblLabel1->hide();

    NoneUser = new QLineEdit(this);
    NoneUser->setObjectName(QStringLiteral("NoneUser"));
    NoneUser->setReadOnly(true);
    NoneUser->hide();
    layout->addWidget(NoneUser);

    auto* buttons = new QHBoxLayout;
    TeskButtonConcept1 =
        new PushButton(loader, QStringLiteral("TeskButtonConcept1"), QStringLiteral("Actualiser..."), this);
    TeskButtonConcept1->setClick([this] { TeskButtonConcept1_Click(); });
    buttons->addWidget(TeskButtonConcept1);
    buttons->addStretch(1);
    Btn_Valider = new PushButton(loader, QStringLiteral("Btn_Valider"), QStringLiteral("&Valider"), this);
    Btn_Valider->setClick([this] { Btn_Valider_Click(); });
    buttons->addWidget(Btn_Valider);
    Btn_Annuler = new PushButton(loader, QStringLiteral("Btn_Annuler"), QStringLiteral("&Annuler"), this);
    Btn_Annuler->setClick([this] { Btn_Annuler_Click(); });
    buttons->addWidget(Btn_Annuler);
    // A library button asks the layout for no room of its own: each gets its size, or the row
    // shrinks to nothing.
    for (PushButton* b : {TeskButtonConcept1, Btn_Valider, Btn_Annuler})
        b->setFixedSize(96, 28);
    layout->addLayout(buttons);

    tmrScan = new QTimer(this);
    tmrScan->setObjectName(QStringLiteral("tmrScan"));
    tmrScan->setInterval(StepMs);
    connect(tmrScan, &QTimer::timeout, this, [this] { tmrScan_Timer(); });

    // Called from the constructor, so the window starts with the list hidden and no scan running;
    // the scan waits for the first Form_Activate.
    Form_Load();
}

frmVellumoExplorer::~frmVellumoExplorer() {
    tmrScan->stop();
    setHourglass(false);
    // Nothing of a probe runs any more: the window is going, the probes with it.
    for (auto& probe : W)
        probe.reset();
    graveyard_.clear();
}

// ---- load, activation, unload ---------------------------------------------------------------------

void frmVellumoExplorer::Form_Load() {
    if (!state_.Settings.CurrentLanguage.isEmpty())
        ApplyLanguage(state_.Localisation, this, state_.Settings.CurrentLanguage);
    Lvw->hide();
    startedOnce_ = false;
    NoneUser->setText(lblLabel1->text());
    NoneUser->setCursorPosition(0); // the sentence shown from its start
}

void frmVellumoExplorer::Form_Activate() {
    // Only the first activation after Form_Load scans; later activations, and any after a close,
    // do nothing. The Actualiser button is the way to scan again.
    if (startedOnce_ || unloaded_)
        return;
    // Set first: the events that run below may activate the window again.
    startedOnce_ = true;
    if (state_.Settings.IsAlwaysOnTop)
        SetTopMost(this);
    repaint();
    QPointer<frmVellumoExplorer> self(this);
    ui().doEvents();
    if (!self || unloaded_)
        return;
    StartScan();
}

bool frmVellumoExplorer::Form_QueryUnload() {
    // Returning true lets the close go on. unloaded_ makes any scan step still waiting in a
    // doEvents return at its next check.
    state_.OpenedFromCompose = false;
    unloaded_ = true;
    tmrScan->stop();
    UnloadProbes();
    // A scan cut short by the close still gives the pointer back.
    setHourglass(false);
    scanning_ = false;
    return true;
}

// ---- the scan -------------------------------------------------------------------------------------

void frmVellumoExplorer::StartScan() {
    // One scan at a time: a refresh or an activation during a scan does nothing.
    if (scanning_ || unloaded_)
        return;
    scanning_ = true;
    QPointer<frmVellumoExplorer> self(this);
    // gone is checked after every doEvents, because a close can run inside it and either mark the
    // window unloaded or delete it.
    const auto gone = [&] { return !self || unloaded_; };

    TeskButtonConcept1->hide();
    NoneUser->hide();
    setHourglass(true);
    Lvw->clear();
    Lvw->show();
    // Let the window paint before the probes start.
    for (int i = 0; i <= 100; ++i) {
        ui().doEvents();
        if (gone())
            return;
    }

    try {
        const QString list = ModResolveNetworkName::LocalIpList();
        // Addresses come joined by '/'. An empty list gives no addresses, not one empty string,
        // which is what splitting an empty text would give.
        addresses_ = list.isEmpty() ? QStringList() : list.split(u'/');
    } catch (const RuntimeError& e) {
        // The station's addresses cannot be listed: nothing to scan, said like a station without a
        // network.
        ui().logEvent(EventLogType::Warning, kTitle, e.description());
        addresses_.clear();
    }
    addressCount_ = static_cast<int>(addresses_.size());

    // Slots 1 to ProbeCount are used and slot 0 never is. Each probe's events carry its slot
    // number, so a Connect tells which host number answered.
    for (int i = 1; i <= ProbeCount; ++i) {
        auto probe = probes_();
        StreamSocket::Events events;
        events.Connect = [this, i] {
            // eventDepth_ counts the Connect events in progress, so that a probe freed from inside
            // one, through bury, is not destroyed under its own running handler.
            ++eventDepth_;
            W_Connect(i);
            --eventDepth_;
        };
        events.Close = [this, i] { W_Close(i); };
        events.Error = [this, i](std::int32_t, const QString&) { W_Error(i); };
        probe->setEvents(std::move(events));
        // A probe still in the slot goes through bury, which frees it at once unless a Connect
        // event is running.
        if (W[static_cast<std::size_t>(i)])
            bury(std::move(W[static_cast<std::size_t>(i)]));
        W[static_cast<std::size_t>(i)] = std::move(probe);
        ui().doEvents();
        if (gone())
            return;
    }
    int first = 1;
    ScanNextAddress(first);
}

void frmVellumoExplorer::ScanNextAddress(int& n) {
    // Addresses starting "127." are passed over; n counts addresses from 1.
    while (n <= addressCount_ && addresses_.at(n - 1).startsWith(QStringLiteral("127.")))
        ++n;

    // Past the last address, or when there is no address at all, the scan ends here.
    if (n > addressCount_) {
        endScan();
        return;
    }

    tmrScan->stop();
    current_ = static_cast<std::int16_t>(n);
    const QStringList parts = addresses_.at(n - 1).split(u'.');
    const QString network = parts.mid(0, 3).join(u'.') + u'.';
    // own is -1, matching no probe, when the address does not have four parts. A last part that is
    // not a number gives 0, which matches no probe either.
    const int own = parts.size() == 4 ? parts.at(3).toInt() : -1;
    const std::int32_t port = state_.Settings.Port;
    QPointer<frmVellumoExplorer> self(this);
    for (int i = 1; i <= ProbeCount; ++i) {
        StreamSocket* probe = W[static_cast<std::size_t>(i)].get();
        if (!probe)
            return; // the probes are gone: the window was closed meanwhile
        // Each probe is closed first, ending its try at the previous address, and is then reused
        // for this one.
        probe->Close();
        ui().doEvents();
        if (!self || unloaded_)
            return;
        if (i != own) {
            probe = W[static_cast<std::size_t>(i)].get();
            if (!probe)
                return;
            try {
                // A connect that fails later can only show up as W_Error, which does nothing.
                probe->Connect(network + QString::number(i), port);
            } catch (const RuntimeError&) {
                // A probe that cannot even start is a host not listed, as a refused one is.
            }
            ui().doEvents();
            if (!self || unloaded_)
                return;
        }
    }
    // The probes get StepMs to connect. Then tmrScan_Timer moves on to the next address, whose
    // pass closes them again.
    tmrScan->start();
}

void frmVellumoExplorer::endScan() {
    tmrScan->stop();
    setHourglass(false);
    UnloadProbes();
    TeskButtonConcept1->show();
    // NoneUser, showing the no-peer sentence, appears only when no host answered.
    if (Lvw->topLevelItemCount() == 0)
        NoneUser->show();
    scanning_ = false;
    ++scansEnded_;
}

void frmVellumoExplorer::tmrScan_Timer() {
    // current_ is the address just probed, so the search for the next one starts at current_ + 1.
    int next = current_ + 1;
    ScanNextAddress(next);
}

void frmVellumoExplorer::W_Connect(int Index) {
    StreamSocket* probe = W[static_cast<std::size_t>(Index)].get();
    if (!probe)
        return;
    const QString ip = probe->RemoteHostIP();
    // The lookup may show a box, during which the scan goes on: the probe is not touched after it.
    QString name = ModResolveNetworkName::ResolveAddress(ip);
    if (name.isEmpty())
        name = ip;
    // Each answering host becomes one unchecked, checkable row, named by the lookup or by its
    // address. That text is what Valider hands over.
    auto* item = new QTreeWidgetItem(Lvw, {name});
    item->setIcon(0, style()->standardIcon(QStyle::SP_ComputerIcon)); // icon 3 of the list's pictures
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(0, Qt::Unchecked);
}

// Closes and errors leave no trace: only a successful Connect adds a host.
void frmVellumoExplorer::W_Close(int) {}

void frmVellumoExplorer::W_Error(int) {}

void frmVellumoExplorer::UnloadProbes() {
    QPointer<frmVellumoExplorer> self(this);
    for (int i = 1; i <= ProbeCount; ++i) {
        // The slot is emptied before the close, so a W_Connect or a scan step running meanwhile
        // finds no probe there and stops.
        std::unique_ptr<StreamSocket> probe = std::move(W[static_cast<std::size_t>(i)]);
        if (!probe)
            continue;
        try {
            probe->Close();
        } catch (const RuntimeError&) {
        }
        bury(std::move(probe));
        ui().doEvents();
        if (!self)
            return;
    }
}

void frmVellumoExplorer::bury(std::unique_ptr<StreamSocket> probe) {
    graveyard_.push_back(std::move(probe));
    if (eventDepth_ == 0) {
        // Outside any Connect event, the probe is freed at once.
        graveyard_.clear();
        return;
    }
    // Inside a probe's event: free it once that event has returned.
    QTimer::singleShot(0, this, [this] { purgeGraveyard(); });
}

// While a Connect event is still running, the graveyard is retried on a later turn of the event
// loop until the event has returned.
void frmVellumoExplorer::purgeGraveyard() {
    if (eventDepth_ == 0)
        graveyard_.clear();
    else if (!graveyard_.empty())
        QTimer::singleShot(0, this, [this] { purgeGraveyard(); });
}

int frmVellumoExplorer::probesAlive() const {
    int n = 0;
    for (int i = 1; i <= ProbeCount; ++i)
        n += W[static_cast<std::size_t>(i)] ? 1 : 0;
    return n;
}

// ---- the list and the buttons ---------------------------------------------------------------------

void frmVellumoExplorer::Lvw_Click() {
    // Each selected row flips on its own. With two rows selected, one ticked and one not, a click
    // unticks the first and ticks the second.
    for (QTreeWidgetItem* item : Lvw->selectedItems())
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void frmVellumoExplorer::TeskButtonConcept1_Click() {
    Lvw->clear();
    QPointer<frmVellumoExplorer> self(this);
    ui().doEvents();
    if (!self)
        return;
    // The list is emptied and painted before StartScan, which returns at once if a scan is still
    // running.
    StartScan();
}

void frmVellumoExplorer::Btn_Valider_Click() {
    QString list;
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = Lvw->topLevelItem(i);
        // Each ticked name is followed by ';', so names A and B give "A;B;". With nothing ticked,
        // the empty string is still handed to target_.
        if (item->checkState(0) == Qt::Checked)
            list += item->text(0) + u';';
    }
    if (target_)
        target_(list);
    close();
}

void frmVellumoExplorer::Btn_Annuler_Click() {
    close();
}

void frmVellumoExplorer::setHourglass(bool on) {
    // The override cursor is set or restored only when the state changes. Qt stacks override
    // cursors, so each set needs exactly one restore.
    if (on == hourglass_)
        return;
    hourglass_ = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace vellumo
