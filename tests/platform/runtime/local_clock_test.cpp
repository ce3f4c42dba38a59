/*
 * Checks that LocalClock::now reports the system clock's instant with the offset of the zone named
 * by TZ, and that keptOffsetAt gives that offset only for instants near now. Each case sets TZ,
 * has the C library reread it with tzset, then calls zoneChanged so that no offset kept under an
 * earlier zone is used. Teardown calls zoneChanged again so the next test starts without this
 * zone's offset.
 */
#include "platform/runtime/local_clock.h"

#include "tests/support/scoped_environment.h"

#include <gtest/gtest.h>

#include <ctime>

namespace vellumo {
namespace {

struct Zone {
    const char* name;
    const char* tz;
};

class LocalClockTest : public ::testing::TestWithParam<Zone> {
protected:
    void SetUp() override {
        env.set("TZ", QByteArray(GetParam().tz));
        // tzset comes before zoneChanged, so the offset LocalClock next computes is taken from the
        // new zone.
        tzset();
        LocalClock::zoneChanged();
    }
    void TearDown() override { LocalClock::zoneChanged(); }
    test::ScopedEnvironment env;
};

TEST_P(LocalClockTest, NowIsTheLocalTimeOfTheSystemClock) {
    for (int call = 0; call < 3; ++call) { // the first asks the zone, the others use the kept offset
        const qint64 before = QDateTime::currentMSecsSinceEpoch();
        const QDateTime now = LocalClock::now();
        const qint64 after = QDateTime::currentMSecsSinceEpoch();
        const QDateTime local = QDateTime::currentDateTime();
        // The result must fall between the two clock readings taken around the call, so it is a
        // current reading of the same clock.
        EXPECT_GE(now.toMSecsSinceEpoch(), before);
        EXPECT_LE(now.toMSecsSinceEpoch(), after);
        EXPECT_EQ(now.offsetFromUtc(), local.offsetFromUtc());
        EXPECT_EQ(LocalClock::keptOffsetAt(now.toMSecsSinceEpoch()), local.offsetFromUtc());
    }
}

TEST_P(LocalClockTest, TheKeptOffsetHoldsOnlyAroundNow) {
    const QDateTime now = LocalClock::now();
    // Half a year away the offset is another one wherever summer time is kept: never the kept one.
    EXPECT_EQ(LocalClock::keptOffsetAt(now.toMSecsSinceEpoch() - 183LL * 24 * 3600 * 1000), std::nullopt);
    EXPECT_EQ(LocalClock::keptOffsetAt(now.toMSecsSinceEpoch() + 183LL * 24 * 3600 * 1000), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Zones, LocalClockTest,
                         ::testing::Values(Zone{"Utc", "UTC"}, Zone{"Paris", "Europe/Paris"},
                                           Zone{"Kolkata", "Asia/Kolkata"}, Zone{"Sydney", "Australia/Sydney"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vellumo
