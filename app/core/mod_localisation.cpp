/*
 * Lists the language files in the Lng folder below the program folder, loads the [Strings] section
 * of one of them into a table indexed by id, and answers message texts from that table with a
 * built-in default. Locale and ButtonText are GetString calls with fixed ids, and before any load
 * every text is its default. The control index is kept as a Qt dynamic property on the control.
 */
#include "app/core/mod_localisation.h"

#include "app/core/text_ids.h"
#include "operations_fichiers/operations_fichiers.h"

#include <QDir>
#include <QVariant>

#include <utility>

namespace vellumo {

using OperationsFichiers::IniRead;

namespace {

constexpr const char* kIndexProperty = "Index";

// Every "|" becomes CR LF; the argument is a copy, so the stored table entry keeps its "|".
QString withLineBreaks(QString text) {
    return text.replace(u'|', QStringLiteral("\r\n"));
}

} // namespace

modLocalisation::modLocalisation(QString programFolder) : programFolder_(std::move(programFolder)) {}

QString modLocalisation::LanguageFile(const QString& language) const {
    return OperationsFichiers::PathWithSlash(programFolder_) + QStringLiteral("Lng/") + language +
           QStringLiteral(".lng");
}

QString modLocalisation::GetControlIndex(const QObject* control) {
    if (!control)
        return QString();
    const QVariant index = control->property(kIndexProperty);
    bool ok = false;
    const int value = index.toInt(&ok);
    // A missing property and one that does not convert to an integer, such as "abc", both give "".
    return index.isValid() && ok ? QString::number(value) : QString();
}

void modLocalisation::SetControlIndex(QObject* control, int index) {
    control->setProperty(kIndexProperty, index);
}

QStringList modLocalisation::Languages() const {
    const QDir folder(OperationsFichiers::PathWithSlash(programFolder_) + QStringLiteral("Lng"));
    // The pattern matches without regard to case, as the file system's does; the order is the
    // file system's own.
    QStringList languages;
    for (QString name : folder.entryList({QStringLiteral("*.lng")}, QDir::Files, QDir::Unsorted)) {
        name.replace(QStringLiteral(".lng"), QString()); // exact case: "X.LNG" keeps its extension
        // "Application.lng" becomes "Application" and is left out whatever its case.
        if (name.compare(QStringLiteral("application"), Qt::CaseInsensitive) != 0)
            languages << name;
    }
    return languages;
}

void modLocalisation::LoadStrings(const QString& language) {
    const QString file = LanguageFile(language);
    if (!LanguageStrings_)
        LanguageStrings_.emplace();
    std::vector<QString>& table = *LanguageStrings_;
    for (int id = 1; id <= MaxStringId; ++id) {
        QString value =
            IniRead(QStringLiteral("Strings"), QStringLiteral("String") + QString::number(id), QString(), file);
        // Stops at the first marker, so ids after it are not read; a file without a marker is read
        // up to MaxStringId.
        if (value == QStringLiteral("###END###"))
            break;
        // The table grows to id + 2 slots, so after ids 1 to 3 it holds 5 entries and slot 0 is
        // never written; a second load overwrites only the ids it reaches.
        if (table.size() < static_cast<std::size_t>(id) + 2)
            table.resize(static_cast<std::size_t>(id) + 2);
        table[static_cast<std::size_t>(id)] = std::move(value);
    }
}

QString modLocalisation::GetString(std::int16_t id, const QString& defaultText) const {
    if (LanguageStrings_ && id >= 0 && static_cast<std::size_t>(id) < LanguageStrings_->size()) {
        const QString& text = (*LanguageStrings_)[static_cast<std::size_t>(id)];
        // An empty entry, including one for a key absent from the file, falls back to the default,
        // as does an id that is negative or beyond the table.
        if (!text.isEmpty())
            return withLineBreaks(text);
    }
    return withLineBreaks(defaultText);
}

QString modLocalisation::GetString(std::int16_t id) const {
    const char* french = txt::French(id);
    return GetString(id, french ? QString::fromUtf8(french) : QString());
}

QLocale modLocalisation::Locale() const {
    // Spaces around the name are dropped, so " de_DE " gives de_DE.
    return QLocale(GetString(txt::InterfaceLocale).trimmed());
}

QString modLocalisation::ButtonText(int answer) const {
    // Messages 50 to 56 (ButtonTextBase + answer), French by default as every text of the program.
    if (answer < 1 || txt::ButtonTextBase + answer > txt::ButtonNo)
        return QString();
    return GetString(static_cast<txt::Id>(txt::ButtonTextBase + answer));
}

} // namespace vellumo
