/*
 * Tests modLocalisation against language files that the Localisation fixture writes into a
 * temporary program folder. The tests cover where a language file is looked for, how the
 * "###END###" marker sizes and ends the string table, and how gaps, a missing file or no loaded
 * language fall back to the given default or the table's French text. They also check that
 * Windows-1252 accents arrive, which Lng files the language list offers, and how a control index
 * is kept on a widget.
 */
#include "app/core/mod_localisation.h"
#include "app/core/text_ids.h"
#include "tests/support/language_folder.h"

#include "platform/runtime/windows1252.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumo;

namespace {

using test::Localisation;

TEST_F(Localisation, LanguageFileIsInLngBelowTheProgramFolder) {
    EXPECT_EQ(loc.LanguageFile("English"), dir.path() + "/Lng/English.lng");
}

TEST_F(Localisation, EndMarkerEndsTheTable) {
    language("[Strings]\r\nString1=one\r\nString2=two\r\nString3=three\r\nString4=###END###\r\nString5=five\r\n");
    loc.LoadStrings("Test");
    ASSERT_TRUE(loc.LanguageStrings().has_value());
    EXPECT_EQ(loc.LanguageStrings()->size(), 5u); // ids 1 to 3 stored: indices 0 to 4
    EXPECT_EQ(loc.GetString(1, "d"), "one");
    EXPECT_EQ(loc.GetString(3, "d"), "three");
    // Id 4, the marker itself, stores nothing, and String5 lies past the marker, so it is never
    // read although the file holds it.
    EXPECT_EQ(loc.GetString(4, "d4"), "d4");
    EXPECT_EQ(loc.GetString(5, "d5"), "d5");
    // Ids 0 and below are outside the table and give the default.
    EXPECT_EQ(loc.GetString(0, "d0"), "d0");
    EXPECT_EQ(loc.GetString(-1, "neg"), "neg");
}

TEST_F(Localisation, MissingKeyFallsBackToItsDefault) {
    language("[Strings]\r\nString1=one\r\nString3=three\r\nString4=###END###\r\n");
    loc.LoadStrings("Test");
    EXPECT_EQ(loc.GetString(1, "d"), "one");
    EXPECT_EQ(loc.GetString(2, "d2"), "d2");
    EXPECT_EQ(loc.GetString(3, "d"), "three");
}

TEST_F(Localisation, LowerCaseEndMarkerIsText) {
    language("[Strings]\r\nString1=###end###\r\nString2=two\r\nString3=###END###\r\n");
    loc.LoadStrings("Test");
    // The marker is matched in exact case, so the lowercase form stays as text and reading goes
    // on.
    EXPECT_EQ(loc.GetString(1, "d"), "###end###");
    EXPECT_EQ(loc.GetString(2, "d"), "two");
}

TEST_F(Localisation, MissingFileLoadsEmptyEntriesAndKeepsDefaults) {
    loc.LoadStrings("Nowhere");
    ASSERT_TRUE(loc.LanguageStrings().has_value());
    // With no file the table still exists, with MaxStringId + 2 empty entries, and an empty entry
    // yields the default.
    EXPECT_EQ(loc.LanguageStrings()->size(), static_cast<std::size_t>(modLocalisation::MaxStringId) + 2);
    EXPECT_EQ(loc.GetString(1, "En attente de message..."), "En attente de message...");
    EXPECT_EQ(loc.GetString(32001, "x"), "x");
}

TEST_F(Localisation, NoLanguageGivesTheDefaults) {
    // Without LoadStrings there is no table at all, and the default's "|" still becomes "\r\n".
    EXPECT_FALSE(loc.LanguageStrings().has_value());
    EXPECT_EQ(loc.GetString(14, QStringLiteral("Quitter ? |Vous ne pourrez plus recevoir de message.")),
              QStringLiteral("Quitter ? \r\nVous ne pourrez plus recevoir de message."));
}

// Without a default of its own, a message takes the table's French one: for the file's gaps, with
// its line breaks, and "" for an id the table does not hold.
TEST_F(Localisation, TheTableGivesTheDefault) {
    language("[Strings]\r\nString1=one\r\nString3=###END###\r\n");
    // The file is written but not yet loaded, so this text comes from the table.
    EXPECT_EQ(
        loc.GetString(txt::QuitAsk),
        QString::fromUtf8("Êtes-vous sûr de vouloir quitter Vellumo ? \r\nVous ne pourrez plus recevoir de message."));
    loc.LoadStrings("Test");
    EXPECT_EQ(loc.GetString(txt::Waiting), "one");
    EXPECT_EQ(loc.GetString(txt::HelpText),
              QString::fromUtf8("L'aide d'Vellumo n'est pas\r\ndisponible dans cette version..."));
    EXPECT_EQ(loc.GetString(txt::ButtonTextBase), QString());
    EXPECT_EQ(loc.GetString(18), QString());
}

TEST_F(Localisation, AccentsOfTheFileArrive) {
    // "€" exists in Windows-1252 but not in Latin-1, so its arrival shows the file is decoded as
    // Windows-1252.
    language(QStringLiteral("[Strings]\r\nString1=Déjà reçu €\r\nString2=###END###\r\n"));
    loc.LoadStrings("Test");
    EXPECT_EQ(loc.GetString(1, "d"), QStringLiteral("Déjà reçu €"));
}

// What the language menu lists, and what start-up reads the language for: every "*.lng" of Lng/ (the
// pattern without regard to case), ".lng" removed in its exact case, the reference file left out.
TEST_F(Localisation, LanguagesAreTheFilesOfLngButTheReferenceFile) {
    // "APPLICATION" is still left out, so the reference file is recognised without regard to case.
    for (const char* name : {"English", "APPLICATION", "Deutsch"})
        language("[Strings]\r\nString1=###END###\r\n", name);
    QFile capitals(dir.filePath("Lng/Italiano.LNG"));
    ASSERT_TRUE(capitals.open(QIODevice::WriteOnly));
    capitals.close();
    QStringList languages = loc.Languages();
    languages.sort();
    EXPECT_EQ(languages, (QStringList{"Deutsch", "English", "Italiano.LNG"}));
    // A folder without Lng lists nothing.
    EXPECT_TRUE(modLocalisation(dir.filePath("nowhere")).Languages().isEmpty());
}

TEST(ControlIndex, DecimalTextOrEmpty) {
    QPushButton grouped, single;
    modLocalisation::SetControlIndex(&grouped, 12);
    EXPECT_EQ(modLocalisation::GetControlIndex(&grouped), "12");
    // A widget never given an index reads as "", as does a null one.
    EXPECT_EQ(modLocalisation::GetControlIndex(&single), "");
    EXPECT_EQ(modLocalisation::GetControlIndex(nullptr), "");
}

} // namespace
