/*
 * Finds the book categories that belong to each home shelf. A static table gives every shelf its
 * fixed category ids and a list of alias names; a category belongs if either matches. Names are
 * compared after normalisation, in the script they are written in and in the converted one. The
 * result ends with constructed categories for fixed ids that the input did not mention, so books
 * filed under those ids can still be found.
 */
#include "app/services/home/home_discovery_selection.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"

#include <QDate>
#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// `name` is the lookup key and is compared exactly, `fixedIds` match a category whatever it is
// called, and `aliases` are compared in normalised form.
struct Shelf {
    QString name;
    QStringList fixedIds;
    QStringList aliases;
};

const QList<Shelf> &shelves()
{
    static const QList<Shelf> table {
        {HomeDiscoverySelection::kPersonalGrowthShelf, {u"37b9ce3d-17e9-4fb9-b6c1-6ebd9f83a000"_s},
            {u"Тұлғалық даму"_s, u"Жеке даму"_s, u"Өзін-өзі дамыту"_s}},
        {HomeDiscoverySelection::kKazakhLiteratureShelf,
            {u"kazakh-classics"_s, u"cat-proza"_s, u"cat-poeziya"_s, u"cat-folklor"_s, u"cat-dramaturgiya"_s,
                u"cat-satira"_s},
            {u"Қазақ әдебиеті"_s, u"Қазақ классикасы"_s, u"Казахская литература"_s}},
        {HomeDiscoverySelection::kWorldLiteratureShelf, {u"cat-alem-adebieti"_s},
            {u"Әлем әдебиеті"_s, u"Шетел әдебиеті"_s, u"Мировая литература"_s, u"Literature"_s}},
    };
    return table;
}

// The pointer refers into the static table and stays valid for the rest of the program; an unknown
// name gives null.
const Shelf *findShelf(const QString &name)
{
    for (const Shelf &shelf : shelves()) {
        if (shelf.name == name)
            return &shelf;
    }
    return nullptr;
}

// White space as the pattern's \s reads it, hyphen-minus, en dash and underscore.
bool isCategorySeparator(QChar c)
{
    // isSpace() does not cover U+FEFF, so it is named separately.
    return c.isSpace() || c == u'\uFEFF' || c == u'-' || c == u'\u2013' || c == u'_';
}

} // namespace

const QStringList &HomeDiscoverySelection::shelfNames()
{
    static const QStringList names {kPersonalGrowthShelf, kKazakhLiteratureShelf, kWorldLiteratureShelf};
    return names;
}

// Builds the comparison key: lower case, each run of separators reduced to one space, none at
// either end. " Жеке--Даму_" becomes "жеке даму".
QString HomeDiscoverySelection::normalize(const QString &text)
{
    const QString lower = text.toLower();
    QString result;
    result.reserve(lower.size());
    bool inSeparator = false;
    for (const QChar c : lower) {
        if (isCategorySeparator(c)) {
            inSeparator = true;
            continue;
        }
        // A space is written only once an ordinary character follows, so trailing separators leave
        // nothing behind; the isEmpty() test does the same for leading ones.
        if (inSeparator && !result.isEmpty())
            result += u' ';
        inSeparator = false;
        result += c;
    }
    return result;
}

bool HomeDiscoverySelection::matchesCategory(const QString &shelfName, const QString &categoryName)
{
    // Aliases are kept in both scripts, so names stored in either match.
    static const QHash<QString, QSet<QString>> aliases = [] {
        QHash<QString, QSet<QString>> table;
        for (const Shelf &shelf : shelves()) {
            QSet<QString> &set = table[shelf.name];
            for (const QString &alias : shelf.aliases) {
                set.insert(normalize(alias));
                set.insert(normalize(Kz2ZazeService::kz2zaze(alias)));
            }
        }
        return table;
    }();
    const QString normalized = normalize(categoryName);
    // For a shelf in the table only the aliases count. Its display name matches because it is
    // repeated among them, so it must stay in that list. A name outside the table is compared with
    // itself in both scripts.
    const auto found = aliases.constFind(shelfName);
    if (found != aliases.constEnd())
        return found->contains(normalized);
    return normalized == normalize(shelfName) || normalized == normalize(Kz2ZazeService::kz2zaze(shelfName));
}

QList<BookCategory> HomeDiscoverySelection::categoriesFor(
    const QString &shelfName, const QList<BookCategory> &categories)
{
    const Shelf *shelf = findShelf(shelfName);
    if (!shelf)
        return {};
    QList<BookCategory> result;
    QSet<QString> presentIds;
    for (const BookCategory &category : categories) {
        const QString id = category.id.trimmed();
        // Recorded before the deleted check, so a deleted category with a fixed id is not brought
        // back by the loop below.
        presentIds.insert(id);
        if (category.deleted)
            continue;
        if (shelf->fixedIds.contains(id) || matchesCategory(shelf->name, category.name))
            result.append(category);
    }
    // A fixed id missing from the whole list (deleted rows included) still names the shelf's books.
    for (const QString &fixedId : shelf->fixedIds) {
        if (presentIds.contains(fixedId))
            continue;
        // For the Kazakh shelf, a list that has only cat-proza gains five such entries. They take
        // the shelf's name, are active and not deleted, and use a constant creation date so that
        // repeated calls give equal values.
        result.append(BookCategory {.id = fixedId,
            .name = shelf->name,
            .description = std::nullopt,
            .icon = QString(),
            .iconUrl = std::nullopt,
            .thumbnailUrl = std::nullopt,
            .coverUrl = std::nullopt,
            .localCoverPath = std::nullopt,
            .color = QString(),
            .displayOrder = 0,
            .isActive = true,
            .createdAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime),
            .bookCount = 0,
            .updatedAt = 0,
            .deleted = false});
    }
    return result;
}
