/*
 * Keeps one request's headers in a short vector of entries, each under its name folded to upper
 * case. Add folds its key once, erases any entry with the same folded key and appends the new one,
 * so the latest line of a name stays and goes last. Look-ups and Remove go through sameKey, which
 * folds an ASCII name while comparing instead of building a new string; a non-ASCII name falls
 * back to QString::toUpper.
 */
#include "http_server/header_collection.h"

#include <algorithm>

namespace vellumo {

namespace {

bool isAscii(QStringView text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t upperAscii(char16_t c) {
    return c >= u'a' && c <= u'z' ? char16_t(c - (u'a' - u'A')) : c;
}

// A stored (folded) key against a key as asked: an ASCII one is folded character by character on the
// way, any other folded whole.
bool sameKey(const QString& folded, QStringView key) {
    if (!isAscii(key))
        return folded == HeaderCollection::fold(key.toString());
    // ASCII folding never changes the length, so differing sizes already mean different keys.
    if (folded.size() != key.size())
        return false;
    for (qsizetype i = 0; i < key.size(); ++i) {
        if (folded.at(i).unicode() != upperAscii(key.at(i).unicode()))
            return false;
    }
    return true;
}

} // namespace

QString HeaderCollection::fold(const QString& key) {
    if (!isAscii(key))
        return key.toUpper();
    // A key with no lower-case ASCII letter is returned unchanged.
    if (std::none_of(key.begin(), key.end(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return key; // already upper case: shared, not copied
    QString folded = key;
    for (QChar& c : folded)
        c = QChar(upperAscii(c.unicode()));
    return folded;
}

const HeaderCollection::Entry* HeaderCollection::find(QStringView key) const {
    for (const Entry& e : entries_) {
        if (sameKey(e.key, key))
            return &e;
    }
    return nullptr;
}

void HeaderCollection::Add(const QStringList& item, const QString& key) {
    QString folded = fold(key);
    // Both sides are folded here, so plain equality finds the earlier item of the same name.
    std::erase_if(entries_, [&folded](const Entry& e) { return e.key == folded; });
    entries_.push_back(Entry{std::move(folded), item});
}

void HeaderCollection::Remove(const QString& key) {
    std::erase_if(entries_, [&key](const Entry& e) { return sameKey(e.key, key); });
}

bool HeaderCollection::Exists(const QString& key) const {
    return find(key) != nullptr;
}

QStringList HeaderCollection::Item(const QString& key) const {
    const Entry* e = find(key);
    return e ? e->item : QStringList();
}

QString HeaderCollection::Value(const QString& key) const {
    const Entry* e = find(key);
    // Only an item of at least two elements has a value: {"X-Flag"} from a line without a colon
    // gives a null text.
    return e && e->item.size() > 1 ? e->item.at(1) : QString();
}

std::vector<HeaderCollection::Entry> HeaderCollection::Items() const {
    return entries_;
}

void HeaderCollection::Clear() {
    entries_.clear();
}

} // namespace vellumo
