#include "platform/runtime/local_clock.h"

namespace vellumo::LocalClock {

namespace {

constexpr qint64 keptForMs = 60 * 1000;

struct KeptOffset {
    qint64 fromMs = 0, untilMs = 0; // the offset holds in [fromMs, untilMs)
    int seconds = 0;
};

KeptOffset kept;

int offsetOfZoneAt(qint64 msecs) {
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime).offsetFromUtc();
}

} // namespace

std::optional<int> keptOffsetAt(qint64 msecs) {
    if (msecs >= kept.fromMs && msecs < kept.untilMs)
        return kept.seconds;
    return std::nullopt;
}

void zoneChanged() {
    kept = {};
}

QDateTime now() {
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    std::optional<int> offset = keptOffsetAt(ms);
    if (!offset) {
        offset = offsetOfZoneAt(ms);
        // Equal at both ends of the minute: no change of offset in between (changes are months apart).
        if (offsetOfZoneAt(ms + keptForMs) == *offset)
            kept = {ms, ms + keptForMs, *offset};
        else
            kept = {};
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, *offset);
}

} // namespace vellumo::LocalClock
