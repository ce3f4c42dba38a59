/*
 * Tests Utf8Codec both ways: text round-trips through ToUTF8 and FromUTF8, and empty input of
 * either kind throws a RuntimeError numbered err::BadArgument. Table-driven suites pin down the
 * lossy cases: malformed bytes and unpaired surrogates each turn into U+FFFD, while a NUL byte and
 * any byte-order mark after the first stay. Each table names its cases through a lambda that hands
 * gtest the case's name field.
 */
#include "http_server/utf8_codec.h"

#include "platform/runtime/runtime_error.h"

#include <gtest/gtest.h>

using namespace vellumo;

namespace {

TEST(Utf8Codec, AccentedTextTakesTwoBytesPerAccentAndComesBack) {
    const Utf8Codec codec;
    const QString text = QStringLiteral(u"à reçu le message");
    const QByteArray bytes = codec.ToUTF8(text);
    // The text has 17 characters, of which à and ç take two bytes each: 15 + 2 × 2 = 19.
    EXPECT_EQ(bytes.size(), 19);
    EXPECT_EQ(codec.FromUTF8(bytes), text);
    // € and each of the two Chinese characters take three bytes, and U+1F600 is a surrogate pair
    // in QString that must come back as one character.
    const QString wide = QStringLiteral(u"€ 中文 \U0001F600");
    EXPECT_EQ(codec.FromUTF8(codec.ToUTF8(wide)), wide);
}

TEST(Utf8Codec, EmptyInputIsABadArgument) {
    const Utf8Codec codec;
    // The unary plus turns each captureless lambda into a plain function pointer, so both share
    // one type and fit in one initializer list.
    for (auto call :
         {+[](const Utf8Codec& c) { c.FromUTF8(QByteArray()); }, +[](const Utf8Codec& c) { c.ToUTF8(QString()); }}) {
        try {
            call(codec);
            // Reached only if the call returned instead of throwing.
            ADD_FAILURE() << "no error";
        } catch (const RuntimeError& e) {
            EXPECT_EQ(e.number(), err::BadArgument);
        }
    }
}

struct BadCase {
    const char* name;
    QByteArray bytes;
    // U+FFFD where each bad sequence stood, every other character kept.
    QString expected;
};

class Utf8Invalid : public ::testing::TestWithParam<BadCase> {};

TEST_P(Utf8Invalid, BadSequencesBecomeReplacementCharacters) {
    const auto& c = GetParam();
    EXPECT_EQ(Utf8Codec().FromUTF8(c.bytes), c.expected);
}

// Literals are split after a hex escape because \x80b would otherwise be read as one escape taking
// the b; the NUL case gives its length, 3, since a plain char literal would stop at the NUL.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Invalid,
                         ::testing::Values(BadCase{"lone_continuation",
                                                   QByteArray("a\x80"
                                                              "b"),
                                                   QStringLiteral(u"a\uFFFDb")},
                                           BadCase{"truncated_at_end", QByteArray("a\xC3"), QStringLiteral(u"a\uFFFD")},
                                           BadCase{"latin1_byte", QByteArray("caf\xE9"), QStringLiteral(u"caf\uFFFD")},
                                           BadCase{"nul_is_kept", QByteArray("a\0b", 3),
                                                   QString::fromUtf16(u"a\u0000b", 3)}),
                         [](const auto& info) { return std::string(info.param.name); });

// A surrogate without its partner cannot be written as UTF-8: it becomes U+FFFD (EF BF BD), as the
// platform's conversion does, wherever it stands; a proper pair is one four-byte character.
struct SurrogateCase {
    const char* name;
    std::u16string text;
    QByteArray bytes;
};

class Utf8Surrogates : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(Utf8Surrogates, EncodeAsTheReplacementCharacterUnlessPaired) {
    const auto& c = GetParam();
    const QString text = QString::fromUtf16(c.text.data(), static_cast<qsizetype>(c.text.size()));
    EXPECT_EQ(Utf8Codec().ToUTF8(text), c.bytes);
}

// In two_highs the first high surrogate has no low after it and becomes EF BF BD; the second pairs
// with DE00 into one four-byte character.
INSTANTIATE_TEST_SUITE_P(Table, Utf8Surrogates,
                         ::testing::Values(SurrogateCase{"lone_high_inside",
                                                         u"a\xD800"
                                                         u"b",
                                                         QByteArray("a\xEF\xBF\xBD"
                                                                    "b")},
                                           SurrogateCase{"lone_low_inside",
                                                         u"a\xDC00"
                                                         u"b",
                                                         QByteArray("a\xEF\xBF\xBD"
                                                                    "b")},
                                           SurrogateCase{"high_at_end", u"a\xD83D", QByteArray("a\xEF\xBF\xBD")},
                                           SurrogateCase{"two_highs", u"\xD83D\xD83D\xDE00",
                                                         QByteArray("\xEF\xBF\xBD\xF0\x9F\x98\x80")},
                                           SurrogateCase{"pair", u"\xD83D\xDE00", QByteArray("\xF0\x9F\x98\x80")}),
                         [](const auto& info) { return std::string(info.param.name); });

// A byte-order mark has no place in a peer's body: left in, it would glue an invisible character to the
// sender's name and hide a "CRYPT-----" prefix. One leading mark is dropped; any other stays U+FEFF.
struct BomCase {
    const char* name;
    QByteArray bytes;
    // Expected text as UTF-16 units, so it can hold a U+FEFF of its own.
    std::u16string text;
};

class Utf8ByteOrderMark : public ::testing::TestWithParam<BomCase> {};

TEST_P(Utf8ByteOrderMark, OneLeadingMarkIsDropped) {
    const auto& c = GetParam();
    // Not fromUtf16, which would take a leading U+FEFF for a mark of its own.
    EXPECT_EQ(Utf8Codec().FromUTF8(c.bytes),
              QString(reinterpret_cast<const QChar*>(c.text.data()), static_cast<qsizetype>(c.text.size())));
}

// mark_alone yields an empty string and no error: only empty input is rejected, not input that
// decodes to nothing; in two_leading only the first mark goes.
INSTANTIATE_TEST_SUITE_P(Table, Utf8ByteOrderMark,
                         ::testing::Values(BomCase{"leading",
                                                   QByteArray("\xEF\xBB\xBF"
                                                              "PC1"),
                                                   u"PC1"},
                                           BomCase{"two_leading",
                                                   QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF"
                                                              "PC1"),
                                                   u"\xFEFF"
                                                   u"PC1"},
                                           BomCase{"inside",
                                                   QByteArray("PC\xEF\xBB\xBF"
                                                              "1"),
                                                   u"PC\xFEFF"
                                                   u"1"},
                                           BomCase{"mark_alone", QByteArray("\xEF\xBB\xBF"), u""}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
