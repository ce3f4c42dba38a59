#pragma once
// Utf8Codec: text to UTF-8 bytes and back, for the bodies the receive handler reads and answers.
// Stateless; make one where needed. Invalid UTF-8 is not an error: each bad sequence becomes U+FFFD,
// and an unpaired surrogate in a text is encoded as U+FFFD (EF BF BD). Only the empty cases fail, with
// error 5, because the callers never have a reason to convert nothing.
//
// A byte-order mark at the very start of the bytes is dropped by FromUTF8: a peer's body is never
// meant to begin with one, and kept it would stick an invisible U+FEFF to the sender's name and hide
// a "CRYPT-----" prefix. Only that one is dropped; a mark anywhere else is the character U+FEFF. Bytes
// that are nothing but the mark give an empty text.

#include <QByteArray>
#include <QString>

namespace vellumo {

class Utf8Codec {
public:
    QString FromUTF8(const QByteArray& UTF8) const;
    QByteArray ToUTF8(const QString& Wide) const;
};

} // namespace vellumo
