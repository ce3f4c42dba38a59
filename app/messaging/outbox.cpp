#include "app/messaging/outbox.h"

#include "app/core/mod_vellumo.h"
#include "app/messaging/frm_to_send.h"
#include "app/messaging/send_outcomes.h"
#include "app/store/message_store.h"
#include "app/store/message_tables.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"

#include <memory>

namespace vellumo {

Outbox::Outbox(modVellumo& state, SenderReports& reports) : state_(state), reports_(reports) {}

Outbox::Outcome Outbox::Send(const QString& line, const QStringList& stations, const QString& plainText,
                             const QString& rtfText) {
    // The senders let the event loop run; what this needs is taken now, so that nothing is read
    // through this object once the first sender has started.
    modVellumo& state = state_;
    SenderReports& reports = reports_;
    const qint64 cap = MaxBodyBytes;
    const QString station = state.Settings.LocalStationName;

    // A field holding the separator would reach every peer as more than five pieces, and be refused.
    if (PeerMessage{station, QString(), line, plainText, rtfText}.HoldsSeparator())
        return {Result::HoldsSeparator};
    // Every station's server takes bodies up to the same cap: a message beyond it would be stored here
    // and then refused (or cut) by every recipient.
    const qint64 bodySize =
        PeerMessage{station, PeerMessage::DateText(QDateTime::currentDateTime()), line, plainText, rtfText}.BodySize(
            state.Settings.CryptAll);
    if (bodySize > cap)
        return {Result::TooLarge, bodySize, cap};

    const QDateTime now = QDateTime::currentDateTime();
    storeSent(PeerMessage{station, PeerMessage::DateText(now), line, plainText, rtfText}, now);

    // The senders of this message tell their outcomes together: none hides another.
    const auto outcomes =
        std::make_shared<SendOutcomes>(reports, state.Localisation, static_cast<int>(stations.size()));
    int started = 0;
    for (const QString& piece : stations) {
        const int slot = state.Slots.FindFreeSendSlot();
        if (slot < 0) {
            outcomes->Truncate(started);
            return {Result::NoFreeSlot, 0, 0, started};
        }
        auto* sender = new frmToSend(state.Settings, state.Localisation, state.Slots, reports);
        state.Slots.Take(slot, sender);
        sender->Index = static_cast<std::int16_t>(slot);
        sender->UserTo = line;
        sender->UserFrom = station;
        sender->UserSendTo = piece;
        sender->UserTextMessage = plainText;
        sender->UserRTFMessage = rtfText;
        sender->Outcomes = outcomes;
        ++started;
        sender->Send();
        // Through a fresh Outbox: nothing is read through this one once a sender has run.
        Outbox(state, reports).AddCorrespondent(piece);
    }
    return {Result::Started, 0, 0, started};
}

// The store, reached from here only.

void Outbox::storeSent(const PeerMessage& message, const QDateTime& sentAt) {
    try {
        Sent row;
        row.FROM = message.FROM;
        row.TO = message.TO;
        row.OnDate = message.OnDate;
        row.SendedDate = sentAt;
        row.Text = message.Text;
        row.RTF = message.RTF;
        SentMessages(state_.DataFile(QString::fromLatin1(MessageStore::MessageDatabase))).add(row);
    } catch (const RuntimeError& e) {
        ui().logEvent(EventLogType::Error, QStringLiteral("Vellumo"),
                      QStringLiteral("Sent message not stored: ") + e.description());
    }
}

void Outbox::AddCorrespondent(const QString& Name) {
    try {
        // The favourites' file, made from its template when missing.
        Favourites(state_.DataFolder(), state_.ProgramFolder()).add(Favourite{Name});
    } catch (const RuntimeError&) {
        // A name the table refuses (already there) or a missing database: silently nothing.
    }
}

} // namespace vellumo
