#pragma once
// LocalClock: the local date and time now, as the store records a receipt, without asking the
// system's zone rules at every call (which re-reads the zone file each time). The local offset from
// UTC is looked up once and kept for one minute, and kept only when it is the same at both ends of
// that minute: a change of summer time, or of the machine's zone, is taken up within a minute, and a
// kept offset never stands across a change. One thread, like the program.

#include <QDateTime>

#include <optional>

namespace vellumo::LocalClock {

// Now at the local offset (Qt::OffsetFromUTC): the instant and the wall-clock time of
// QDateTime::currentDateTime().
QDateTime now();

// The local offset from UTC in seconds at an instant, when the kept one holds there; nullopt when it
// is not known without asking the zone rules.
std::optional<int> keptOffsetAt(qint64 msecsSinceEpoch);

// Forgets the kept offset, so that the next call asks the zone rules at once: for a caller that has
// just changed the zone itself (TZ), as tests do.
void zoneChanged();

} // namespace vellumo::LocalClock
