/*
 * Reads the program's settings from one INI file in the folder given at construction, parses the
 * port and the on/off flags, and keeps the results in public fields that other code reads.
 * LoadAtStartUp and ReloadAfterApply both go through loadPortAndKey and readFlag, which read the
 * file again on every call. A value written by WriteOptions or SaveLanguage therefore reaches the
 * fields only at the next load. The options window fills its boxes with PortText and TypedKey and
 * stores them with WriteOptions.
 */
#include "app/core/app_settings.h"

#include "app/core/mod_reg_settings.h"
#include "cipher/mod_crypt_carrowmere.h"
#include "operations_fichiers/operations_fichiers.h"
#include "platform/runtime/runtime_error.h"
#include "platform/runtime/ui_hooks.h"

namespace vellumo {

using OperationsFichiers::IniRead;

namespace {
const QString kServer = QStringLiteral("Server");
const QString kVellumo = QStringLiteral("Vellumo");
} // namespace

AppSettings::AppSettings(QString settingsFolder) : settingsFolder_(std::move(settingsFolder)) {}

QString AppSettings::SettingsFile() const {
    return OperationsFichiers::PathWithSlash(settingsFolder_) + FileName();
}

// Only the exact text "0" turns a flag off, so "false", " 0" or an empty value all read as on.
bool AppSettings::ParseFlag(const QString& text) {
    return text != QStringLiteral("0");
}

std::optional<std::int32_t> AppSettings::ParsePort(const QString& text) {
    if (text.isEmpty())
        return std::nullopt;
    std::int32_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        // The bound is checked after each digit, so the value never passes 65535 * 10 + 9 and
        // cannot overflow: "70000" is refused at its fifth digit, and "080" gives 80.
        if (value > 65535)
            return std::nullopt;
    }
    // "0" and "00" pass the digit loop with the value 0 and are refused here.
    if (value < 1)
        return std::nullopt;
    return value;
}

// The default text goes through ParseFlag exactly as a stored value does.
bool AppSettings::readFlag(const QString& key, const char* defaultText) const {
    return ParseFlag(IniRead(kVellumo, key, QString::fromLatin1(defaultText), SettingsFile()));
}

void AppSettings::loadPortAndKey(Registry& registry) {
    // The raw text is kept for the warning; an invalid port such as "abc" stays in the file, and
    // only the field takes DefaultPort.
    const QString portText = IniRead(kServer, QStringLiteral("Port"), QString::number(DefaultPort), SettingsFile());
    if (const auto port = ParsePort(portText)) {
        Port = *port;
    } else {
        Port = DefaultPort;
        ui().logEvent(EventLogType::Warning, QStringLiteral("Vellumo"),
                      QStringLiteral("Port \"%1\" is not a port number; using %2").arg(portText).arg(DefaultPort));
    }
    try {
        // The registry receives the parsed or fallback value, never the raw text.
        SaveRegSetting(registry, QStringLiteral("Vellumo"), kServer, QStringLiteral("Port"), QString::number(Port));
    } catch (const RuntimeError& e) {
        // The copy is for outside readers only; the program goes on with the settings from the file.
        ui().logEvent(EventLogType::Warning, QStringLiteral("Vellumo"),
                      QStringLiteral("Registry copy of the port: %1 (%2)").arg(e.description()).arg(e.number()));
    }
    Key = IniRead(kServer, QStringLiteral("Key"), DefaultKey(), SettingsFile());
    // An entry that is present but empty would otherwise leave Key empty; it falls back to
    // DefaultKey as a missing one does.
    if (Key.isEmpty())
        Key = DefaultKey();
}

void AppSettings::LoadAtStartUp(bool languageMenuHasEntries, Registry& registry) {
    // Without menu entries, CurrentLanguage keeps its current value, which is empty after
    // construction, so no translation applies.
    if (languageMenuHasEntries)
        CurrentLanguage = IniRead(kVellumo, QStringLiteral("Language"), QStringLiteral("English"), SettingsFile());
    loadPortAndKey(registry);
    IsAlwaysOnTop = readFlag(QStringLiteral("IsAlwaysOnTop"), "1");
    StartWithWindows = readFlag(QStringLiteral("StartWithWindows"), "0");
    CryptAll = readFlag(QStringLiteral("CryptAll"), "0");
    ShowBalloon = readFlag(QStringLiteral("ShowBalloon"), "1");
    IconizeAfterSend = readFlag(QStringLiteral("IconizeAfterSend"), "1");
}

void AppSettings::SaveLanguage(const QString& language) const {
    OperationsFichiers::IniWrite(kVellumo, QStringLiteral("Language"), language, SettingsFile());
}

// Returns the stored text unparsed, so the options box shows an invalid port as written rather
// than the fallback.
QString AppSettings::PortText() const {
    return IniRead(kServer, QStringLiteral("Port"), QString::number(DefaultPort), SettingsFile());
}

QString AppSettings::TypedKey() const {
    return DecryptWithFixedKey(IniRead(kServer, QStringLiteral("Key"), QString(), SettingsFile()));
}

void AppSettings::WriteOptions(const QString& portText, const QString& typedKey,
                               const std::array<bool, FlagCount>& flags) const {
    using OperationsFichiers::IniWrite;
    // These names follow the order of the flags array and of the fields; reordering one without
    // the others stores each flag under another flag's key.
    static const char* const kFlags[FlagCount] = {"IsAlwaysOnTop", "StartWithWindows", "CryptAll", "ShowBalloon",
                                                  "IconizeAfterSend"};
    const QString file = SettingsFile();
    IniWrite(kServer, QStringLiteral("Port"), portText, file);
    IniWrite(kServer, QStringLiteral("Key"), EncryptWithFixedKey(typedKey), file);
    for (int i = 0; i < FlagCount; ++i)
        IniWrite(kVellumo, QString::fromLatin1(kFlags[i]),
                 flags[static_cast<std::size_t>(i)] ? QStringLiteral("1") : QStringLiteral("0"), file);
}

void AppSettings::ReloadAfterApply(Registry& registry) {
    loadPortAndKey(registry);
    IsAlwaysOnTop = readFlag(QStringLiteral("IsAlwaysOnTop"), "1");
    StartWithWindows = readFlag(QStringLiteral("StartWithWindows"), "0");
    CryptAll = readFlag(QStringLiteral("CryptAll"), "0");
    // ShowBalloon and IconizeAfterSend default to off here, unlike at start-up, as the header's
    // table lists.
    ShowBalloon = readFlag(QStringLiteral("ShowBalloon"), "0");
    IconizeAfterSend = readFlag(QStringLiteral("IconizeAfterSend"), "0");
}

} // namespace vellumo
