/*
 * Builds the purge window and runs the purge. Form_Load puts the calendar in the interface's
 * locale, selects the day ProposedDaysBack before today, and writes that day into Label2; each
 * calendar click rewrites Label2. Valider first asks for confirmation, naming the same day. It
 * then runs the received and the sent deletions through the MessagePurge handle, in that order,
 * and reports both counts to the purged_ handler. On success it closes; on a RuntimeError it logs
 * the error, shows it and stays open.
 */
#include "app/windows/dialogs/frm_purge.h"

#include "app/core/text_ids.h"
#include "app/ui/push_button.h"
#include "app/ui/window_translation.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/widgets/top_most.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace vellumo {

namespace {
const QString kTitle = QStringLiteral("Vellumo");
} // namespace

frmPurge::frmPurge(modVellumo& state, ControlLoader& loader, MessagePurge purge, QWidget* parent)
    : QWidget(parent, Qt::Window), state_(state), purge_(std::move(purge)) {
    setObjectName(QStringLiteral("frmPurge"));
    setWindowTitle(QStringLiteral("Purger les anciens messages"));
    // Every close, whether by either button or by Escape, deletes the window, so nothing may use
    // it after close().
    setAttribute(Qt::WA_DeleteOnClose);

    auto* layout = new QVBoxLayout(this);
    Label1 = new QLabel(QString::fromUtf8("Les messages reçus et envoyés avant la date ci dessous seront supprimés "
                                          "de la base de messages d'Vellumo :"),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    layout->addWidget(Label1);

    MonthView1 = new QCalendarWidget(this);
    MonthView1->setObjectName(QStringLiteral("MonthView1"));
    MonthView1->setGridVisible(true);
    connect(MonthView1, &QCalendarWidget::clicked, this, [this](QDate d) { MonthView1_DateClick(d); });
    layout->addWidget(MonthView1, 1);

    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    layout->addWidget(Label2);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Btn_Valider = new PushButton(loader, QStringLiteral("Btn_Valider"), QStringLiteral("&Valider"), this);
    Btn_Annuler = new PushButton(loader, QStringLiteral("Btn_Annuler"), QStringLiteral("&Annuler"), this);
    for (PushButton* b : {Btn_Valider, Btn_Annuler}) {
        b->setFixedSize(96, 28);
        buttons->addWidget(b);
    }
    Btn_Valider->setClick([this] { Btn_Valider_Click(); });
    Btn_Annuler->setClick([this] { Btn_Annuler_Click(); });
    // Escape closes the window as Annuler does.
    Btn_Annuler->setCancel(true);
    layout->addLayout(buttons);
    resize(360, 360);
}

QString frmPurge::ShortDate(const QDate& day, const QLocale& locale) {
    return locale.toString(day, QLocale::ShortFormat);
}

void frmPurge::showChosenDay() {
    // Each "%1" of text PurgeLabel becomes the selected day. Btn_Valider_Click names the same day,
    // in the same format, in its confirmation.
    Label2->setText(state_.GetString(txt::PurgeLabel)
                        .replace(QStringLiteral("%1"), ShortDate(MonthView1->selectedDate(), MonthView1->locale())));
}

void frmPurge::Form_Load() {
    if (!state_.Settings.CurrentLanguage.isEmpty())
        ApplyLanguage(state_.Localisation, this, state_.Settings.CurrentLanguage);
    // The calendar's month and day names in the interface's language.
    MonthView1->setLocale(state_.Localisation.Locale());
    // Today minus ProposedDaysBack, 180 days. Setting the day in code does not emit the calendar's
    // clicked signal, so Label2 is filled by the call below.
    MonthView1->setSelectedDate(QDate::currentDate().addDays(-ProposedDaysBack));
    showChosenDay();
    SetTopMost(this);
}

void frmPurge::MonthView1_DateClick(const QDate& /*DateClicked*/) {
    // The calendar's value is the clicked day by now.
    showChosenDay();
}

void frmPurge::Btn_Valider_Click() {
    const QDate day = MonthView1->selectedDate();
    const QString prompt =
        state_.GetString(txt::PurgeAsk).replace(QStringLiteral("%1"), ShortDate(day, MonthView1->locale()));
    // Any answer but Yes leaves the store untouched.
    if (ui().messageBox(prompt, mb::YesNo | mb::Question | mb::SystemModal, kTitle) != mb::Yes)
        return;
    // A statement that did not run reports zero. A failing first statement reports 0 and 0; a
    // failing second one reports the first one's count and 0.
    int received = 0;
    int sent = 0;
    QString failure;
    try {
        received = purge_.receivedBefore(day);
        sent = purge_.sentBefore(day);
    } catch (const RuntimeError& e) {
        failure = e.description();
    }
    // The holder learns what went even when the second statement failed after the first one.
    const QPointer<frmPurge> self(this);
    // If the handler deletes this window, self turns null and the method stops before touching it.
    if (purged_)
        purged_(received, sent, failure.isEmpty());
    if (!self)
        return;
    if (!failure.isEmpty()) {
        ui().logEvent(EventLogType::Error, kTitle, QStringLiteral("Purge: ") + failure);
        ui().messageBox(state_.GetString(txt::PurgeFailed) + failure, mb::Critical, kTitle);
        return;
    }
    // Only a purge whose two statements both succeeded closes the window.
    close();
}

void frmPurge::Btn_Annuler_Click() {
    close();
}

} // namespace vellumo
