#pragma once
// The messages of a store made for a test of its conversion or upgrade: three received (the newest
// then deleted, so the counter has a gap) and one sent. A header of its own, since the store layer's
// tests link no more than the store.

#include "app/store/store_statements.h"
#include "platform/store/database.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

namespace vellumo::test {

inline void addSampleMessages(Database& db) {
    auto rs = db.openRecordset(StoreStatements::SelectRecived);
    for (const char* from : {"A", "B", "C"}) {
        rs->addNew();
        rs->setField("FROM", from);
        rs->setField("ReceiptDate", QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        rs->setField("RTF", QString::fromLatin1("{\\rtf1 \xe9}"));
        rs->update();
    }
    rs->moveLast();
    rs->deleteCurrent();
    auto sent = db.openRecordset(StoreStatements::SendedTable);
    sent->addNew();
    sent->setField("TO", "X;");
    sent->update();
}

} // namespace vellumo::test
