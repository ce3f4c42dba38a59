/*
 * Tests HeaderCollection's lookups and ordering: each Add passes a header line, as its name and
 * optional value, plus the name to file it under. Names match on their upper-case form in full,
 * and adding a name already held replaces that entry and moves it to the end.
 */
#include "http_server/header_collection.h"

#include <gtest/gtest.h>

namespace vellumo {
namespace {

// A name is found whatever the case it is asked in, ASCII or not, as its upper-case form decides.
struct Lookup {
    const char* name;
    QString added;
    QString asked;
    bool found;
};

class HeaderLookup : public ::testing::TestWithParam<Lookup> {};

TEST_P(HeaderLookup, FindsTheNameInAnyCase) {
    HeaderCollection headers;
    // Host goes in first, so a lookup must pick one of two entries and a miss happens in a
    // collection that is not empty.
    headers.Add({QStringLiteral("Host"), QStringLiteral("a")}, QStringLiteral("Host"));
    headers.Add({GetParam().added, QStringLiteral("v")}, GetParam().added);
    EXPECT_EQ(headers.Exists(GetParam().asked), GetParam().found);
    EXPECT_EQ(headers.Value(GetParam().asked), GetParam().found ? QStringLiteral("v") : QString());
    // Item returns the stored line, name then value: two strings when found, none otherwise.
    EXPECT_EQ(headers.Item(GetParam().asked).size(), GetParam().found ? 2 : 0);
}

// ß upper-cases to SS, so Straße and strasse both become STRASSE; ı upper-cases to I; é becomes É,
// never E.
INSTANTIATE_TEST_SUITE_P(
    Names, HeaderLookup,
    ::testing::Values(Lookup{"SameCase", "Vellumo", "Vellumo", true}, Lookup{"Lower", "Vellumo", "vellumo", true},
                      Lookup{"Upper", "authorization", "AUTHORIZATION", true},
                      Lookup{"Mixed", "CoNtEnT-LeNgTh", "content-LENGTH", true},
                      Lookup{"Longer", "Vellumo", "Vellumo2", false}, Lookup{"Shorter", "Vellumo", "Vellum", false},
                      Lookup{"Other", "Vellumo", "Vellumx", false},
                      Lookup{"AccentedAskedInOtherCase", QStringLiteral("Clé"), QStringLiteral("CLÉ"), true},
                      Lookup{"SharpSAskedInAscii", QStringLiteral("Straße"), QStringLiteral("strasse"), true},
                      Lookup{"DotlessIAskedInAscii", QStringLiteral("dıgest"), QStringLiteral("DIGEST"), true},
                      Lookup{"AccentedIsNotAscii", QStringLiteral("Clé"), QStringLiteral("CLE"), false}),
    [](const auto& info) { return std::string(info.param.name); });

// Content-Length ends up last, with the later line's spelling and value, and Count stays 3.
TEST(HeaderCollection, TheLastLineOfANameWinsAndGoesLast) {
    HeaderCollection headers;
    headers.Add({QStringLiteral("Content-Length"), QStringLiteral("1")}, QStringLiteral("Content-Length"));
    headers.Add({QStringLiteral("Host"), QStringLiteral("h")}, QStringLiteral("Host"));
    headers.Add({QStringLiteral("X-Flag")}, QStringLiteral("X-Flag"));
    headers.Add({QStringLiteral("content-length"), QStringLiteral("2")}, QStringLiteral("content-length"));
    ASSERT_EQ(headers.Count(), 3);
    const std::vector<HeaderCollection::Entry> items = headers.Items();
    EXPECT_EQ(items[0].key, "HOST");
    EXPECT_EQ(items[1].key, "X-FLAG");
    EXPECT_EQ(items[1].item, QStringList({"X-Flag"}));
    EXPECT_EQ(items[2].key, "CONTENT-LENGTH");
    EXPECT_EQ(items[2].item, QStringList({"content-length", "2"}));
    EXPECT_TRUE(headers.Value(QStringLiteral("x-flag")).isNull()); // a line without a colon has no value
    // Remove matches in any case too, dropping the entry added as Host.
    headers.Remove(QStringLiteral("HOST"));
    EXPECT_FALSE(headers.Exists(QStringLiteral("Host")));
    EXPECT_EQ(headers.Count(), 2);
    headers.Clear();
    EXPECT_EQ(headers.Count(), 0);
}

} // namespace
} // namespace vellumo
