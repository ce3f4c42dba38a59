/*
 * Tests AppSettings against a settings file in a temporary folder: defaults, the values read from
 * the file, the copy of Port into a fake registry, and problems reported through scripted UI
 * hooks. Each test gets its own folder, settings, fake registry and installed hooks. The tests
 * also cover the language read only at start-up with a menu, and the round trip through the
 * options window. Two tables check which IsAlwaysOnTop lines count as off and which texts
 * ParsePort accepts as a port.
 */
#include "app/core/app_settings.h"

#include "tests/support/fake_registry.h"
#include "tests/support/scripted_ui_hooks.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vellumo;

namespace {

// The key under which the fake registry holds the Port copied from the settings.
const QString kPortValue = QStringLiteral("SOFTWARE\\Vellumo\\Server|Port");

class AppSettingsFile : public ::testing::Test {
protected:
    void put(const QByteArray& bytes) {
        QFile f(settings.SettingsFile());
        // An ASSERT failing in this helper ends only put, not the calling test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Member order matters: dir exists before settings reads its path, and installed is destroyed
    // before hooks, so the hooks are uninstalled while still alive.
    QTemporaryDir dir;
    AppSettings settings{dir.path()};
    test::FakeRegistry registry;
    test::ScriptedUiHooks hooks;
    ScopedUiHooks installed{hooks};
};

TEST_F(AppSettingsFile, LivesInTheProgramFolder) {
    EXPECT_EQ(settings.SettingsFile(), dir.path() + "/Vellumo.ini");
}

TEST_F(AppSettingsFile, EmptyFileStartsWithTheDefaults) {
    // Even an empty file writes the default port to the registry and reports nothing.
    put("");
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.Port, 32666);
    EXPECT_EQ(settings.Key, AppSettings::DefaultKey());
    EXPECT_TRUE(settings.IsAlwaysOnTop);
    EXPECT_FALSE(settings.StartWithWindows);
    EXPECT_FALSE(settings.CryptAll);
    EXPECT_TRUE(settings.ShowBalloon);
    EXPECT_TRUE(settings.IconizeAfterSend);
    EXPECT_EQ(settings.CurrentLanguage, "English");
    EXPECT_EQ(registry.values.value(kPortValue), "32666");
    EXPECT_TRUE(hooks.events.empty());
}

TEST_F(AppSettingsFile, MissingFileAfterApplyTurnsBalloonsAndHidingOff) {
    // No file is written here. After an apply, the missing ShowBalloon and IconizeAfterSend read
    // as off, while an empty file at start-up gives on.
    settings.ReloadAfterApply(registry);
    EXPECT_EQ(settings.Port, 32666);
    EXPECT_EQ(settings.Key, AppSettings::DefaultKey());
    EXPECT_TRUE(settings.IsAlwaysOnTop);
    EXPECT_FALSE(settings.ShowBalloon);
    EXPECT_FALSE(settings.IconizeAfterSend);
    EXPECT_EQ(registry.values.value(kPortValue), "32666");
}

TEST_F(AppSettingsFile, LanguageIsReadOnlyWhenTheMenuListsOne) {
    put("[Vellumo]\r\nLanguage=Deutsch\r\n");
    // The first argument decides whether Language is read; ReloadAfterApply leaves it as loaded.
    settings.LoadAtStartUp(false, registry);
    EXPECT_EQ(settings.CurrentLanguage, "");
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.CurrentLanguage, "Deutsch");
    put("[Vellumo]\r\nLanguage=Italiano\r\n");
    settings.ReloadAfterApply(registry);
    EXPECT_EQ(settings.CurrentLanguage, "Deutsch"); // not re-read
}

// What the options window shows and writes: the file's Port as written and the key as typed, and back.
TEST_F(AppSettingsFile, TheOptionsBoxesGoThroughTheFileAndBack) {
    EXPECT_EQ(settings.PortText(), "32666");
    EXPECT_EQ(settings.TypedKey(), "");
    // The flags go in this order: IsAlwaysOnTop, StartWithWindows, CryptAll, ShowBalloon,
    // IconizeAfterSend, as the checks after the reload show.
    settings.WriteOptions("4321", QStringLiteral("clé ¤"), {false, true, true, false, true});
    EXPECT_EQ(settings.PortText(), "4321");
    EXPECT_EQ(settings.TypedKey(), QStringLiteral("clé ¤"));
    settings.ReloadAfterApply(registry);
    EXPECT_EQ(settings.Port, 4321);
    EXPECT_NE(settings.Key, QStringLiteral("clé ¤")); // held enciphered
    EXPECT_FALSE(settings.IsAlwaysOnTop);
    EXPECT_TRUE(settings.StartWithWindows);
    EXPECT_TRUE(settings.CryptAll);
    EXPECT_FALSE(settings.ShowBalloon);
    EXPECT_TRUE(settings.IconizeAfterSend);
}

TEST_F(AppSettingsFile, ValuesOfTheFile) {
    // Lines end in CRLF, as a Windows editor writes them.
    put("[Server]\r\nPort=8080\r\nKey=00ab\r\n[Vellumo]\r\nIsAlwaysOnTop=0\r\nStartWithWindows=1\r\nCryptAll=1\r\n"
        "ShowBalloon=0\r\nIconizeAfterSend=0\r\n");
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.Port, 8080);
    EXPECT_EQ(settings.Key, "00ab"); // as stored, letter case included
    EXPECT_FALSE(settings.IsAlwaysOnTop);
    EXPECT_TRUE(settings.StartWithWindows);
    EXPECT_TRUE(settings.CryptAll);
    EXPECT_FALSE(settings.ShowBalloon);
    EXPECT_FALSE(settings.IconizeAfterSend);
    EXPECT_EQ(registry.values.value(kPortValue), "8080");
}

TEST_F(AppSettingsFile, EmptyKeyIsTheDefaultKey) {
    put("[Server]\r\nKey=\r\n");
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.Key, AppSettings::DefaultKey());
}

TEST_F(AppSettingsFile, LongKeyIsCutTo254Characters) {
    put("[Server]\r\nKey=" + QByteArray(300, 'A') + "\r\n");
    settings.LoadAtStartUp(true, registry);
    // The 300 bytes are cut to 254 characters.
    EXPECT_EQ(settings.Key, QString(254, u'A'));
}

TEST_F(AppSettingsFile, BadPortFallsBackAndIsReported) {
    put("[Server]\r\nPort=4294967297\r\n"); // would wrap to port 1
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.Port, 32666);
    EXPECT_EQ(registry.values.value(kPortValue), "32666");
    // Exactly one report, whose text names the refused value.
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_TRUE(hooks.events[0].text.contains("4294967297"));
}

TEST_F(AppSettingsFile, RefusedRegistryCopyIsReportedAndTheSettingsStay) {
    put("[Server]\r\nPort=8080\r\n[Vellumo]\r\nCryptAll=1\r\n");
    // A nonzero result makes the registry section fail to open or be created.
    registry.createResult = 5;
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.Port, 8080);
    EXPECT_TRUE(settings.CryptAll);
    ASSERT_EQ(hooks.events.size(), 1u);
    EXPECT_EQ(hooks.events[0].type, EventLogType::Warning);
    EXPECT_TRUE(hooks.events[0].text.contains("Could not open/create registry section"));
}

struct FlagCase {
    const char* name;
    const char* line; // the IsAlwaysOnTop line, or "" for none
    bool on;
};

class AppSettingsFlags : public AppSettingsFile, public ::testing::WithParamInterface<FlagCase> {};

// Only 0 after blanks and quotes are stripped turns the flag off; "00", "false", an empty value
// and a missing line all leave it on.
TEST_P(AppSettingsFlags, OnlyZeroIsOff) {
    put(QByteArray("[Vellumo]\r\n") + GetParam().line + "\r\n");
    settings.LoadAtStartUp(true, registry);
    EXPECT_EQ(settings.IsAlwaysOnTop, GetParam().on);
}

INSTANTIATE_TEST_SUITE_P(
    Table, AppSettingsFlags,
    ::testing::Values(FlagCase{"zero", "IsAlwaysOnTop=0", false},
                      FlagCase{"zero_with_blanks", "IsAlwaysOnTop = 0 ", false},
                      FlagCase{"quoted_zero", "IsAlwaysOnTop=\"0\"", false}, FlagCase{"one", "IsAlwaysOnTop=1", true},
                      FlagCase{"yes", "IsAlwaysOnTop=yes", true}, FlagCase{"false", "IsAlwaysOnTop=false", true},
                      FlagCase{"empty", "IsAlwaysOnTop=", true}, FlagCase{"double_zero", "IsAlwaysOnTop=00", true},
                      FlagCase{"missing", "", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct PortCase {
    const char* name;
    QString text;
    std::optional<std::int32_t> port;
};

class AppSettingsPorts : public ::testing::TestWithParam<PortCase> {};

TEST_P(AppSettingsPorts, DecimalFrom1To65535) {
    // Only plain ASCII decimal digits in 1..65535 are taken, leading zeros included; a sign, hex,
    // an exponent, inner blanks, other digits or an empty text give no port.
    EXPECT_EQ(AppSettings::ParsePort(GetParam().text), GetParam().port);
}

INSTANTIATE_TEST_SUITE_P(Table, AppSettingsPorts,
                         ::testing::Values(PortCase{"default", "32666", 32666}, PortCase{"lowest", "1", 1},
                                           PortCase{"highest", "65535", 65535}, PortCase{"leading_zeros", "0080", 80},
                                           PortCase{"zero", "0", std::nullopt},
                                           PortCase{"above_range", "65536", std::nullopt},
                                           PortCase{"wraps_in_32_bits", "4294967297", std::nullopt},
                                           PortCase{"negative", "-1", std::nullopt},
                                           PortCase{"plus", "+80", std::nullopt}, PortCase{"hex", "&H50", std::nullopt},
                                           PortCase{"exponent", "1e3", std::nullopt},
                                           PortCase{"inner_blank", "80 80", std::nullopt},
                                           PortCase{"word", "abc", std::nullopt}, PortCase{"empty", "", std::nullopt},
                                           PortCase{"arabic_digits", QStringLiteral("٨٠"), std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
