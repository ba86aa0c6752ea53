/*
 * Sorts books and categories onto a fixed table of home shelves and picks which ones to show. A
 * category belongs to a shelf through its normalised name or a fixed identifier; categoriesFor
 * applies that rule, poolFor uses its result to gather a shelf's books, and previewBooks draws a
 * share from each pool. sectionFor asks the reverse question, from a category to its shelf. The
 * last functions turn the clock into keys and offsets, so a selection can change every three
 * hours. Nothing is kept between calls except lookup tables built on first use.
 */
#include "app/services/books/home_discovery_selection.h"

#include "app/services/cyrillic_to_zaze/kz2zaze_service.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/fnv.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <vector>

using namespace Qt::Literals::StringLiterals;

namespace {

// fixedIds tie categories to the shelf whatever their name. For a shelf in the table,
// matchesCategory compares names with the aliases alone, so a shelf name that should match has to
// be listed among them.
struct Shelf {
    QString name;
    QStringList fixedIds;
    QStringList aliases;
};

// The order of the rows matters: it is the order of shelfNames, and with it the precedence in
// previewBooks and sectionFor. The table lives until the program ends, so the pointers from
// shelfNamed stay valid.
const std::vector<Shelf> &shelves()
{
    static const std::vector<Shelf> table {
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

const Shelf *shelfNamed(const QString &name)
{
    for (const Shelf &shelf : shelves()) {
        if (shelf.name == name)
            return &shelf;
    }
    return nullptr;
}

bool isCategorySeparator(QChar c)
{
    return contentText::isPatternSpace(c) || c == u'-' || c == u'\u2013' || c == u'_';
}

// All values are constant, the creation time included, so repeated calls for one identifier give
// the same entry. The book count of 0 is not a count of the books in the category.
BookCategory standInCategory(const QString &id, const QString &shelf)
{
    return BookCategory {.id = id,
        .name = shelf,
        .icon = QString(),
        .color = QString(),
        .displayOrder = 0,
        .isActive = true,
        .createdAt = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::LocalTime),
        .bookCount = 0,
        .updatedAt = 0,
        .deleted = false};
}

} // namespace

const QStringList &HomeDiscoverySelection::shelfNames()
{
    static const QStringList names = [] {
        QStringList list;
        for (const Shelf &shelf : shelves())
            list += shelf.name;
        return list;
    }();
    return names;
}

QString HomeDiscoverySelection::normalize(const QString &text)
{
    const QString lower = text.toLower();
    QString out;
    out.reserve(lower.size());
    bool inSeparator = false;
    for (const QChar c : lower) {
        if (isCategorySeparator(c)) {
            inSeparator = true;
            continue;
        }
        // A space is written only between two kept characters, so runs shrink to one and the ends
        // are trimmed: " Foo_-Bar " becomes "foo bar".
        if (inSeparator && !out.isEmpty())
            out += u' ';
        inSeparator = false;
        out += c;
    }
    return out;
}

bool HomeDiscoverySelection::matchesCategory(const QString &shelf, const QString &categoryName)
{
    // Names stored in either script match: every alias is kept in its Cyrillic and its Zaze form.
    static const QHash<QString, QSet<QString>> aliases = [] {
        QHash<QString, QSet<QString>> table;
        for (const Shelf &each : shelves()) {
            QSet<QString> &set = table[each.name];
            for (const QString &alias : each.aliases) {
                set.insert(normalize(alias));
                // The alias is converted before it is normalised, so both forms go through the
                // same folding as the name they are compared with.
                set.insert(normalize(Kz2ZazeService::kz2zaze(alias)));
            }
        }
        return table;
    }();
    const QString name = normalize(categoryName);
    const auto found = aliases.constFind(shelf);
    if (found != aliases.constEnd())
        return found->contains(name);
    // Reached only for a shelf outside the table, which is then matched by its own name in either
    // script.
    return name == normalize(shelf) || name == normalize(Kz2ZazeService::kz2zaze(shelf));
}

QList<BookCategory> HomeDiscoverySelection::categoriesFor(
    const QString &shelfName, const QList<BookCategory> &categories)
{
    const Shelf *shelf = shelfNamed(shelfName);
    if (shelf == nullptr)
        return {};
    QList<BookCategory> result;
    for (const BookCategory &category : categories) {
        if (category.deleted)
            continue;
        if (matchesCategory(shelf->name, category.name) || shelf->fixedIds.contains(contentText::trimmed(category.id)))
            result += category;
    }
    for (const QString &fixedId : shelf->fixedIds) {
        // Searches the full list, deleted entries included, so a fixed category that was deleted
        // is not brought back by a built one. With no categories at all, the Kazakh literature
        // shelf still gets its six fixed entries.
        const bool present = std::any_of(categories.begin(), categories.end(),
            [&](const BookCategory &category) { return contentText::trimmed(category.id) == fixedId; });
        if (!present)
            result += standInCategory(fixedId, shelf->name);
    }
    return result;
}

QList<BookModel> HomeDiscoverySelection::poolFor(
    const QString &shelfName, const QList<BookModel> &books, const QList<BookCategory> &categories)
{
    const Shelf *shelf = shelfNamed(shelfName);
    if (shelf == nullptr)
        return {};
    QSet<QString> shelfIds;
    for (const BookCategory &category : categoriesFor(shelfName, categories)) {
        const QString id = contentText::trimmed(category.id);
        // Blank identifiers are left out so that they cannot link unrelated books to the shelf.
        if (!id.isEmpty())
            shelfIds.insert(id);
    }
    QList<BookModel> pool;
    for (const BookModel &book : books) {
        if (!book.isActive || book.deleted)
            continue;
        QString categoryId = book.categoryId.value_or(QString());
        // The nested category's identifier is used only when the book has no categoryId at all;
        // one that is present but blank is not replaced.
        if (!book.categoryId && book.category)
            categoryId = book.category->id;
        categoryId = contentText::trimmed(categoryId);
        const QString categoryName = book.category ? book.category->name : QString();
        // Either route is enough, and nothing stops a book from landing in the pools of several
        // shelves.
        if ((!categoryId.isEmpty() && shelfIds.contains(categoryId)) || matchesCategory(shelf->name, categoryName))
            pool += book;
    }
    return pool;
}

QList<BookModel> HomeDiscoverySelection::previewBooks(
    const QList<BookModel> &books, const QList<BookCategory> &categories, int limit)
{
    if (limit < 1)
        return {};
    // A third of the limit for each of the three shelves, from 1 to 12: a limit of 2 gives 1, 10
    // gives 3, and 60 gives 12 instead of 20.
    const int share = std::clamp(limit / 3, 1, 12);
    // Insertion-ordered: a later duplicate replaces the value but keeps the first position.
    QStringList order;
    QHash<QString, BookModel> chosen;
    const auto put = [&](const BookModel &book) {
        if (!chosen.contains(book.id))
            order += book.id;
        chosen.insert(book.id, book);
    };
    for (const QString &shelf : shelfNames()) {
        const QList<BookModel> pool = poolFor(shelf, books, categories);
        for (qsizetype i = 0; i < std::min<qsizetype>(share, pool.size()); ++i)
            put(pool[i]);
    }
    // Fills the places left by short or overlapping shelves, in the order of the given list. With
    // a limit of 10 the shelves supply at most 9, so at least one book comes from here.
    for (const BookModel &book : books) {
        if (chosen.size() >= limit)
            break;
        if (book.isActive && !book.deleted && !chosen.contains(book.id))
            put(book);
    }
    QList<BookModel> result;
    // The cut is needed for small limits: with a limit of 1, three shelves can still have put in
    // three books, and only the first is returned.
    for (qsizetype i = 0; i < std::min<qsizetype>(limit, order.size()); ++i)
        result += chosen.value(order[i]);
    return result;
}

QList<BookModel> HomeDiscoverySelection::coverReadyBooks(const QList<BookModel> &candidates,
    const std::function<bool(const BookModel &)> &presentable, const QList<BookModel> &fallback)
{
    QHash<QString, BookModel> fallbackById;
    // When the fallback list repeats an identifier, its last entry wins.
    for (const BookModel &book : fallback)
        fallbackById.insert(book.id, book);
    QList<BookModel> ready;
    for (const BookModel &candidate : candidates) {
        if (!candidate.isActive || candidate.deleted)
            continue;
        if (presentable(candidate)) {
            ready += candidate;
            continue;
        }
        const auto found = fallbackById.constFind(candidate.id);
        // The fallback must pass the same test, otherwise borrowing its images would not make the
        // candidate presentable.
        if (found == fallbackById.constEnd() || !presentable(*found))
            continue;
        // Only the image fields are borrowed, and one that the fallback lacks keeps the
        // candidate's value. Title, category and the rest stay the candidate's own.
        BookModel copy = candidate;
        if (found->thumbnailUrl)
            copy.thumbnailUrl = found->thumbnailUrl;
        if (found->coverUrl)
            copy.coverUrl = found->coverUrl;
        if (found->localCoverPath)
            copy.localCoverPath = found->localCoverPath;
        ready += copy;
    }
    return ready;
}

std::optional<QString> HomeDiscoverySelection::sectionFor(const QList<BookCategory> &categories,
    const std::optional<QString> &categoryId, const std::optional<QString> &categoryName)
{
    const QString id = contentText::trimmed(categoryId.value_or(QString()));
    // The first shelf that fits wins, so a match by identifier on an earlier shelf beats a match
    // by name on a later one. As categoriesFor adds fixed entries, "cat-proza" finds its shelf
    // even with an empty category list.
    for (const QString &shelf : shelfNames()) {
        if (categoryName && matchesCategory(shelf, *categoryName))
            return shelf;
        if (id.isEmpty())
            continue;
        for (const BookCategory &category : categoriesFor(shelf, categories)) {
            if (contentText::trimmed(category.id) == id)
                return shelf;
        }
    }
    return std::nullopt;
}

QString HomeDiscoverySelection::dayKey(const QDateTime &time)
{
    const QDate date = time.date();
    // Month and day are not padded, so the fifth of March ends in "-3-5". The key suits comparison
    // for equality, not sorting.
    return u"%1-%2-%3"_s.arg(date.year()).arg(date.month()).arg(date.day());
}

QString HomeDiscoverySelection::slotKey(const QDateTime &time)
{
    // Integer division gives eight slots a day, 0 to 7: the hours 12, 13 and 14 all fall into slot
    // 4.
    return dayKey(time) + u'-' + QString::number(time.time().hour() / 3);
}

quint32 HomeDiscoverySelection::_stableHash(const QString &text)
{
    return fnv::hash31(text);
}

// Moves the start by one full page of count items per three-hour slot and per rotation. With
// length 10, count 4, 14:00 and rotation 0, the offset is 4 * 4 % 10 = 6; rotation 1 gives 20 % 10
// = 0. The length must be above zero, since it is the divisor.
qsizetype HomeDiscoverySelection::rotationOffset(qsizetype length, int count, const QDateTime &time, int rotation)
{
    const qint64 step = std::max(1, count);
    const qint64 offset = (step * (time.time().hour() / 3 + qint64(rotation))) % length;
    // The remainder takes the sign of the dividend, so a negative rotation needs the correction:
    // in the same example, rotation -6 gives -8, which becomes 2.
    return offset < 0 ? offset + length : offset;
}

QList<BookModel> HomeDiscoverySelection::select(const QList<BookModel> &books, const QDateTime &time, int count,
    const QStringList &preferredIds, const QStringList &previousIds, int rotation)
{
    // previousIds goes before preferredIds here, the reverse of this method's own parameters. Both
    // are string lists, so the compiler would not notice a swap.
    return selectById<BookModel>(
        books, time, count, [](const BookModel &book) { return book.id; }, previousIds, preferredIds, rotation);
}
