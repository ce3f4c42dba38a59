/*
 * Builds the options window with three tabs: one yes/no row per flag, the port and password, and
 * the name and version. Form_Load fills the controls from the settings the program runs with, so
 * it must run after the constructor has built them. Apply checks the port, writes everything
 * through AppSettings, reloads it, calls the applied_ hook and may warn that the listening port
 * changes only at the next start. OK applies and then closes. Annuler closes without writing. The
 * window deletes itself when closed.
 */
#include "app/windows/dialogs/frm_options.h"

#include "app/core/text_ids.h"
#include "app/ui/push_button.h"
#include "app/ui/window_translation.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/top_most.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#ifndef VELLUMO_VERSION_MAJOR
// Builds that do not define the version macros get 0 for each part, so VersionText then yields
// "Version : 0.0.0".
#define VELLUMO_VERSION_MAJOR 0
#endif
#ifndef VELLUMO_VERSION_MINOR
#define VELLUMO_VERSION_MINOR 0
#endif
#ifndef VELLUMO_VERSION_REVISION
#define VELLUMO_VERSION_REVISION 0
#endif

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");
// Put into the port box by cmdApply_Click when the box's leading number is 0, as with an empty
// box, "abc" or "0".
const QString kDefaultPort = QStringLiteral("32666");

// The flags' frames (UTF-8), in the order of AppSettings' flags: IsAlwaysOnTop, StartWithWindows,
// CryptAll, ShowBalloon, IconizeAfterSend.
static_assert(frmOptions::RowCount == AppSettings::FlagCount);
// Row i is written from flag i by Form_Load and read back into flags[i] by writeSettings. A row
// moved here must also be moved in Form_Load's array and in AppSettings' flag order.
constexpr const char* kRowLabels[frmOptions::RowCount] = {
    "Fenêtre toujours en avant",
    "Démarrer Vellumo avec Windows",
    "Crypter l'intégralité des échanges",
    "Afficher les infos-bulles",
    "Icôniser Vellumo après l'envoi d'un message",
};

// The rows share the names "Frame1", "Option1" and "Option2". The index passed here is registered
// with modLocalisation so the copies can be told apart. A negative index, the default, registers
// none.
template <typename W> W* named(W* widget, const char* name, int index = -1) {
    widget->setObjectName(QString::fromLatin1(name));
    if (index >= 0)
        modLocalisation::SetControlIndex(widget, index);
    return widget;
}
} // namespace

frmOptions::frmOptions(modVellumo& state, ControlLoader& loader, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state) {
    setObjectName(QStringLiteral("frmOptions"));
    setWindowTitle(QStringLiteral("Options"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildWindow(loader);
}

void frmOptions::buildWindow(ControlLoader& loader) {
    auto* layout = new QVBoxLayout(this);
    SSTab1 = named(new QTabWidget(this), "SSTab1");
    SSTab1->addTab(buildOptionsTab(), QStringLiteral("Options"));
    SSTab1->addTab(buildSecurityTab(), QString::fromUtf8("Sécurité"));
    SSTab1->addTab(buildInfosTab(), QStringLiteral("Infos..."));
    layout->addWidget(SSTab1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cmdOK = new PushButton(loader, QStringLiteral("cmdOK"), QStringLiteral("OK"), this);
    cmdCancel = new PushButton(loader, QStringLiteral("cmdCancel"), QStringLiteral("Annuler"), this);
    cmdApply = new PushButton(loader, QStringLiteral("cmdApply"), QStringLiteral("Appliquer"), this);
    // All three buttons are fixed at 88 by 26 pixels and pushed to the right by the stretch before
    // them.
    for (PushButton* b : {cmdOK, cmdCancel, cmdApply}) {
        b->setFixedSize(88, 26);
        buttons->addWidget(b);
    }
    cmdOK->setClick([this] { cmdOK_Click(); });
    cmdCancel->setClick([this] { cmdCancel_Click(); });
    cmdApply->setClick([this] { cmdApply_Click(); });
    // Enter takes the options as OK does, Escape leaves them as Annuler does.
    cmdOK->setDefault(true);
    cmdCancel->setCancel(true);
    layout->addLayout(buttons);
    resize(420, 380);
}

QWidget* frmOptions::buildOptionsTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    for (int i = 0; i < RowCount; ++i) {
        auto* frame = named(new QGroupBox(QString::fromUtf8(kRowLabels[i]), page), "Frame1", i);
        auto* row = new QHBoxLayout(frame);
        auto* group = new QButtonGroup(frame); // the two buttons of a row exclude each other only
        Option1[static_cast<std::size_t>(i)] = named(new QRadioButton(QStringLiteral("Oui"), frame), "Option1", i);
        Option2[static_cast<std::size_t>(i)] = named(new QRadioButton(QStringLiteral("Non"), frame), "Option2", i);
        group->addButton(Option1[static_cast<std::size_t>(i)]);
        group->addButton(Option2[static_cast<std::size_t>(i)]);
        row->addWidget(Option1[static_cast<std::size_t>(i)]);
        row->addWidget(Option2[static_cast<std::size_t>(i)]);
        row->addStretch(1);
        Frame1[static_cast<std::size_t>(i)] = frame;
        layout->addWidget(frame);
    }
    layout->addStretch(1);
    return page;
}

QWidget* frmOptions::buildSecurityTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);

    auto* portFrame = named(new QGroupBox(QStringLiteral("Port de communication"), page), "Frame2");
    auto* portRow = new QHBoxLayout(portFrame);
    txtPort = named(new QLineEdit(portFrame), "txtPort");
    txtPort->setMaximumWidth(100);
    portRow->addWidget(txtPort);
    portRow->addStretch(1);
    layout->addWidget(portFrame);

    auto* passFrame = named(new QGroupBox(QStringLiteral("Mot de passe"), page), "Frame3");
    auto* passLayout = new QVBoxLayout(passFrame);
    auto* passRow = new QHBoxLayout;
    txtPass = named(new QLineEdit(passFrame), "txtPass");
    txtPass->setEchoMode(QLineEdit::Password);
    // Masked with "*", whatever the style's own mask character.
    txtPass->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    // Typing or pasting stops at MaxKeyLength characters, so a longer key never reaches
    // WriteOptions.
    txtPass->setMaxLength(MaxKeyLength);
    passRow->addWidget(txtPass, 1);
    Image2 = named(new QToolButton(passFrame), "Image2");
    Image2->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    Image2->setAutoRaise(true);
    Image2->setToolTip(QStringLiteral("Afficher ou masquer le mot de passe"));
    connect(Image2, &QToolButton::clicked, this, [this] { Image2_Click(); });
    passRow->addWidget(Image2);
    passLayout->addLayout(passRow);
    auto* note = named(
        new QLabel(QString::fromUtf8("Ce mot de passe doit être identique sur tout le réseau"), passFrame), "Label1");
    note->setWordWrap(true);
    passLayout->addWidget(note);
    layout->addWidget(passFrame);
    layout->addStretch(1);
    return page;
}

QWidget* frmOptions::buildInfosTab() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* name = named(new QLabel(QStringLiteral("Vellumo"), page), "Label2");
    QFont big = name->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    name->setFont(big);
    name->setAlignment(Qt::AlignCenter);
    layout->addStretch(1);
    layout->addWidget(name);
    Version = named(new QLabel(page), "Version");
    Version->setAlignment(Qt::AlignCenter);
    layout->addWidget(Version);
    auto* line = named(new QLabel(QString::fromUtf8("Messagerie instantanée du réseau local"), page), "Label3");
    line->setAlignment(Qt::AlignCenter);
    layout->addWidget(line);
    layout->addStretch(1);
    return page;
}

// Each part is a compile-time number, so with 2, 1 and 0 the label reads "Version : 2.1.0".
QString frmOptions::VersionText() {
    return QStringLiteral("Version : %1.%2.%3")
        .arg(VELLUMO_VERSION_MAJOR)
        .arg(VELLUMO_VERSION_MINOR)
        .arg(VELLUMO_VERSION_REVISION);
}

// Reads like a leading Val: it skips spaces and tabs, takes one optional sign, then digits up to
// the first other character. For example, "  80ab" gives 80, "-12" gives -12, "3.5" gives 3, and
// "", "abc" or "+" give 0. There is no range check here; cmdApply_Click leaves that to
// AppSettings::ParsePort.
double frmOptions::LeadingNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    double value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = value * 10 + (text[i].unicode() - u'0');
    return negative ? -value : value;
}

// The language is applied before anything else is filled in. The topmost state follows the running
// flag, not the value in the file.
void frmOptions::Form_Load() {
    const AppSettings& settings = state_.Settings;
    if (!settings.CurrentLanguage.isEmpty())
        ApplyLanguage(state_.Localisation, this, settings.CurrentLanguage);
    Version->setText(VersionText());
    if (settings.IsAlwaysOnTop)
        SetTopMost(this);

    // The flags as the program runs with them, not as the file holds them.
    const bool flags[RowCount] = {settings.IsAlwaysOnTop, settings.StartWithWindows, settings.CryptAll,
                                  settings.ShowBalloon, settings.IconizeAfterSend};
    // Exactly one button of each row ends up checked, so writeSettings can read Option1 alone and
    // take "Non" as false.
    for (int i = 0; i < RowCount; ++i) {
        if (flags[i])
            Option1[static_cast<std::size_t>(i)]->setChecked(true);
        else
            Option2[static_cast<std::size_t>(i)]->setChecked(true);
    }

    txtPort->setText(settings.PortText());
    // Without a Key in the file the box stays empty.
    txtPass->setText(settings.TypedKey());
}

// WriteOptions stores the typed values. ReloadAfterApply then refreshes state_.Settings, and
// cmdApply_Click relies on that when it reads Settings.Port afterwards.
void frmOptions::writeSettings() {
    std::array<bool, AppSettings::FlagCount> flags{};
    for (std::size_t i = 0; i < flags.size(); ++i)
        flags[i] = Option1[i]->isChecked();
    state_.Settings.WriteOptions(txtPort->text(), txtPass->text(), flags);
    state_.Settings.ReloadAfterApply(state_.RegistryService);
}

// Returns whether the options were written, which cmdOK_Click uses to decide whether to close. For
// example, "abc" is first replaced by 32666 and then accepted. " 12ab " keeps its leading 12, but
// the trimmed "12ab" goes to ParsePort and is refused there when ParsePort rejects it.
bool frmOptions::cmdApply_Click() {
    if (LeadingNumber(txtPort->text()) == 0)
        txtPort->setText(kDefaultPort);
    // A port the program cannot use is refused before anything is written, so the file keeps the last
    // good settings.
    const QString portText = txtPort->text().trimmed();
    if (!AppSettings::ParsePort(portText)) {
        ui().messageBox(state_.GetString(txt::PortNotANumber), mb::Exclamation, kTitle);
        return false;
    }
    // The box is given the trimmed text, so it shows exactly what was written.
    txtPort->setText(portText);
    // Read before writeSettings, because the reload replaces Settings.Port.
    const std::int32_t portBefore = state_.Settings.Port;
    try {
        writeSettings();
    } catch (const RuntimeError& e) {
        // Nothing here is expected to fail; if it does, the user learns it and the program goes on.
        ui().logEvent(EventLogType::Error, kTitle, QStringLiteral("Options: ") + e.description());
        // The description is appended to the localised prompt and is also logged. The window stays
        // open with the typed values.
        ui().messageBox(state_.GetString(txt::OptionsNotSavedBecause) + e.description(), mb::Critical, kTitle);
        return false;
    } catch (const std::exception& e) {
        ui().logEvent(EventLogType::Error, kTitle, QStringLiteral("Options: ") + QString::fromLocal8Bit(e.what()));
        ui().messageBox(state_.GetString(txt::OptionsNotSaved), mb::Critical, kTitle);
        return false;
    }
    // The stay-on-top flag holds from now, both ways, for the open windows too.
    if (applied_)
        applied_();
    const std::int32_t port = state_.Settings.Port;
    // The notice appears only when this Apply changed the port and the new port differs from the
    // one serverPort_ reports. For example, going from 32666 to 40000 while the server listens on
    // 32666 shows %1 as 40000 and %2 as 32666. Going back to 32666 shows nothing. Without a
    // serverPort_ hook there is never a notice.
    if (serverPort_ && port != portBefore && port != serverPort_()) {
        QString notice = state_.GetString(txt::PortAtNextStart);
        ui().messageBox(notice.replace(QStringLiteral("%1"), QString::number(port))
                            .replace(QStringLiteral("%2"), QString::number(serverPort_())),
                        mb::Information, kTitle);
    }
    return true;
}

void frmOptions::cmdOK_Click() {
    // A refused port or a failed write returns false, so the window stays open for correction.
    if (cmdApply_Click())
        close();
}

void frmOptions::cmdCancel_Click() {
    close();
}

void frmOptions::Image2_Click() {
    // Toggles between the masked and the plain view of the password. The text and the length cap
    // are kept.
    txtPass->setEchoMode(txtPass->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
}

} // namespace vellumo
