// The language files that ship in the program folder, against the table of texts: every message of
// the table has a text in the reference file, in English and in French, and no file holds a message
// the table lacks; the reference file and French hold exactly the table's French defaults (which also
// proves they are Windows-1252); French has every key English has, so that choosing French after
// English gives back every design text.
#include "app/core/mod_localisation.h"
#include "app/core/text_ids.h"
#include "operations_fichiers/operations_fichiers.h"
#include "platform/runtime/windows1252.h"

#include <QFile>

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <utility>

using namespace vellumo;

namespace {

// Texts that read the same in both languages.
bool sameInEnglish(txt::Id id) {
    return id == txt::ButtonOk || id == txt::RestartForLanguage;
}

// The French file's text where the built-in one is not French (the one English default).
const char* inFrenchFile(txt::Id id) {
    return id == txt::RestartForLanguage ? "Vous devez relancer Vellumo pour que la nouvelle langue soit "
                                           "disponible|Vellumo va s'arrêter et redémarrer."
                                         : nullptr;
}

// The keys of a language file as "[section]key", read as the program reads it (Windows-1252).
std::set<QString> keysOf(const char* language) {
    QFile file(QStringLiteral(VELLUMO_SOURCE_DIR "/data/Lng/") + QString::fromLatin1(language) +
               QStringLiteral(".lng"));
    std::set<QString> keys;
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    QString section;
    for (const QString& line : cp1252::decode(file.readAll()).split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u'[')) {
            section = line.mid(1, line.indexOf(u']') - 1);
        } else if (!line.startsWith(u';') && line.contains(u'=')) {
            keys.insert(u'[' + section + u']' + line.left(line.indexOf(u'=')));
        }
    }
    return keys;
}

// Each file has a text for every message of the table, and none for a message the table lacks (a
// text nobody shows, or a row forgotten), the end marker aside.
class EveryFile : public ::testing::TestWithParam<const char*> {};

TEST_P(EveryFile, HoldsTheMessagesOfTheTableAndNoOther) {
    const std::set<QString> keys = keysOf(GetParam());
    ASSERT_GT(keys.size(), std::size(txt::kTexts));
    std::set<QString> table;
    for (const txt::Text& m : txt::kTexts) {
        table.insert(QStringLiteral("[Strings]String%1").arg(m.id));
        EXPECT_TRUE(keys.count(QStringLiteral("[Strings]String%1").arg(m.id))) << m.name;
    }
    const QString file = modLocalisation(VELLUMO_SOURCE_DIR "/data").LanguageFile(QString::fromLatin1(GetParam()));
    for (const QString& key : keys) {
        if (!key.startsWith(QStringLiteral("[Strings]")) || table.count(key))
            continue;
        const QString name = key.mid(9);
        EXPECT_EQ(OperationsFichiers::IniRead(QStringLiteral("Strings"), name, QString(), file), "###END###")
            << name.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, EveryFile, ::testing::Values("Application", "English", "French"),
                         [](const auto& info) { return std::string(info.param); });

TEST(LanguageFiles, EnglishTranslatesEveryMessage) {
    modLocalisation loc(VELLUMO_SOURCE_DIR "/data");
    loc.LoadStrings("English");
    ASSERT_TRUE(loc.LanguageStrings().has_value());
    EXPECT_EQ(loc.LanguageStrings()->size(), 200u); // the end marker was found at 199
    for (const txt::Text& m : txt::kTexts) {
        const QString english = loc.GetString(m.id, "<missing>");
        EXPECT_NE(english, "<missing>") << m.name;
        if (!sameInEnglish(m.id)) {
            EXPECT_NE(english, QString::fromUtf8(m.french).replace("|", "\r\n")) << m.name; // translated
        }
    }
    // Blanks the code appends text to survive the trimming of values.
    EXPECT_TRUE(loc.GetString(9, "").endsWith("Version "));
    EXPECT_TRUE(loc.GetString(14, "").contains("\r\n"));
}

class FrenchDefaults : public ::testing::TestWithParam<const char*> {};

TEST_P(FrenchDefaults, HoldEveryMessageAsBuiltIn) {
    modLocalisation loc(VELLUMO_SOURCE_DIR "/data");
    loc.LoadStrings(QString::fromLatin1(GetParam()));
    ASSERT_TRUE(loc.LanguageStrings().has_value());
    EXPECT_EQ(loc.LanguageStrings()->size(), 200u);
    modLocalisation none(VELLUMO_SOURCE_DIR "/data");
    const bool frenchFile = QString::fromLatin1(GetParam()) == QStringLiteral("French");
    for (const txt::Text& m : txt::kTexts) {
        const QString expected = frenchFile && inFrenchFile(m.id)
                                     ? none.GetString(m.id, QString::fromUtf8(inFrenchFile(m.id)))
                                     : none.GetString(m.id);
        EXPECT_EQ(loc.GetString(m.id, "<missing>"), expected) << m.name;
        // Present in the file itself, not only by falling back on the default.
        EXPECT_FALSE(OperationsFichiers::IniRead(QStringLiteral("Strings"), QStringLiteral("String%1").arg(m.id),
                                                 QString(), loc.LanguageFile(QString::fromLatin1(GetParam())))
                         .isEmpty())
            << m.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FrenchDefaults, ::testing::Values("Application", "French"),
                         [](const auto& info) { return std::string(info.param); });

TEST(LanguageFiles, FrenchHasEveryKeyOfEnglish) {
    const std::set<QString> english = keysOf("English");
    const std::set<QString> french = keysOf("French");
    ASSERT_GT(english.size(), 100u);
    for (const QString& key : english)
        EXPECT_TRUE(french.count(key)) << key.toStdString();
    for (const QString& key : french)
        EXPECT_TRUE(english.count(key)) << key.toStdString();
}

TEST(LanguageFiles, EveryMessageHasItsButtonCaption) {
    modLocalisation english(VELLUMO_SOURCE_DIR "/data");
    english.LoadStrings("English");
    modLocalisation none(VELLUMO_SOURCE_DIR "/data");
    const std::pair<int, const char*> expected[] = {{1, "OK"},      {2, "Cancel"}, {3, "&Abort"}, {4, "&Retry"},
                                                    {5, "&Ignore"}, {6, "&Yes"},   {7, "&No"}};
    for (const auto& [answer, caption] : expected)
        EXPECT_EQ(english.ButtonText(answer), QString::fromLatin1(caption)) << answer;
    EXPECT_EQ(none.ButtonText(6), QStringLiteral("&Oui"));
    EXPECT_EQ(none.ButtonText(4), QString::fromUtf8("&Réessayer"));
    EXPECT_TRUE(none.ButtonText(0).isEmpty());
    EXPECT_TRUE(none.ButtonText(8).isEmpty());
}

} // namespace
