#pragma once
// Outbox: the sending of one typed message to the stations of its recipients line, without a window.
// The compose window hands it the line, the stations that line names and the two texts; the Outbox
// checks that the message can travel, keeps a copy, starts one sender (frmToSend) per station in a
// free send slot and records each station among the favourites. It tells its caller what became of
// the send; the caller tells the user (the boxes are the window's).
//
// Made on its caller's stack for one send. The module state and the reports outlive every sender
// it starts; the senders outlive the Outbox and report through the reports (SendOutcomes).
//
// Send, in this order; a refusal stops it where it stands and is the result:
//
//   step | what                                                          | result when it stops
//   -----|---------------------------------------------------------------|--------------------------
//   1    | a field holds "#Separator#": nothing stored, nothing sent     | HoldsSeparator
//   2    | the body on the wire (plain or enciphered, as CryptAll says)  | TooLarge (bodySize, cap)
//        | passes MaxBodyBytes: nothing stored, nothing sent             |
//   3    | one row in Sended: FROM the station's name, TO the line as    |
//        | typed, OnDate "dd/mm/yyyy à hh:nn:ss", SendedDate, Text, RTF  |
//        | (a store that fails loses the copy, not the message: the      |
//        | failure goes to the event log and the send goes on)           |
//   4    | per station, in order: the lowest free slot, a sender in it,  | NoFreeSlot (started: the
//        | its Send, then the station among the favourites               | senders already out)
//   -    | every station has its sender                                  | Started
//
// The senders let the event loop run, so anything may happen between two of them; a refusal at
// step 4 leaves the row and the senders already started as they are (each goes on and reports).
//
// Where the store is reached: only the two members at the end (the row in Sended of "Vellumo.dbo",
// a name in Users of "Users.dbo"), through the store's typed tables SentMessages and Favourites.

#include "app/messaging/peer_message.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace vellumo {

class SenderReports;
class modVellumo;

class Outbox {
public:
    enum class Result { Started, HoldsSeparator, TooLarge, NoFreeSlot };

    struct Outcome {
        Result result = Result::Started;
        // The body on the wire and the cap it passed (TooLarge).
        qint64 bodySize = 0;
        qint64 cap = 0;
        // Senders started (all the stations' when Started).
        int started = 0;
    };

    // state and reports outlive every sender the Outbox starts.
    Outbox(modVellumo& state, SenderReports& reports);

    // The largest body the receiving stations take (tests make it smaller).
    qint64 MaxBodyBytes = PeerMessage::MaxBodyBytes;

    // line: the recipients line, stored and sent as typed; stations: the stations it names, each once.
    Outcome Send(const QString& line, const QStringList& stations, const QString& plainText, const QString& rtfText);

    // Adds a station to the favourites; a name already there (in any case) or a store that cannot be
    // opened leaves them as they are, silently.
    void AddCorrespondent(const QString& Name);

private:
    void storeSent(const PeerMessage& message, const QDateTime& sentAt);

    modVellumo& state_;
    SenderReports& reports_;
};

} // namespace vellumo
