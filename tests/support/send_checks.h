#pragma once
// What the tests of sending read back once a send is over: the favourites the program kept (table
// Users of the users' database) and whether every send slot was given back. Inline, so that the test
// support library itself does not need the application.

#include "app/core/send_slots.h"
#include "app/store/message_store.h"
#include "platform/store/database.h"

#include <QString>
#include <QStringList>

namespace vellumo::test {

// The names in Users of the program folder folderPath, sorted as the favourites list shows them.
inline QStringList storedFavourites(const QString& folderPath) {
    QStringList names;
    Database db = MessageStore::openUsers(folderPath);
    auto rs = db.openRecordset(QStringLiteral("Users"));
    for (; rs->recordCount() > 0 && !rs->eof(); rs->moveNext())
        names << rs->text(QStringLiteral("Name"));
    names.sort(Qt::CaseInsensitive);
    return names;
}

// No slot taken nor waiting to be given back.
inline bool allSlotsFree(const SendSlots& sendSlots) {
    for (int i = 0; i < SendSlots::Count; ++i) {
        if (sendSlots.Flag(i) != SendSlots::Free)
            return false;
    }
    return true;
}

} // namespace vellumo::test
