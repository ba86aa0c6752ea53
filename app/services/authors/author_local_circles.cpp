// The circles AuthorService draws from the book catalogue alone.
#include "app/services/authors/author_service.h"
#include "app/services/authors/author_texts.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/utils/authors/author_catalog_fallback.h"
#include "app/utils/random/seeded_random.h"

#include <QSet>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

// Lower-case, as they are looked for inside the lower-cased scope and category names.
const QStringList kKazakhRequestMarkers {u"қазақ"_s, u"проза"_s, u"поэзия"_s};
// Both cases are listed because looksKazakh tests the name before lowering it.
const QString kKazakhAuthorLetters = u"ӘәІіҢңҒғҮүҰұҚқӨөҺһ"_s;
// Compared with the end of the lower-cased name; the last three start with a space and so match
// only a separate last word.
const QStringList kKazakhNameEndings {u"ұлы"_s, u"қызы"_s, u"тегі"_s, u"баев"_s, u"беков"_s, u"ханов"_s, u"жанов"_s,
    u"құлов"_s, u"таев"_s, u"сарин"_s, u"ова"_s, u"ева"_s, u" жырау"_s, u" би"_s, u" ақын"_s};

bool containsAny(const QString &text, const QStringList &markers)
{
    return std::any_of(markers.begin(), markers.end(), [&](const QString &marker) { return text.contains(marker); });
}

bool looksKazakh(const QString &author)
{
    if (std::any_of(author.begin(), author.end(), [](QChar ch) { return kKazakhAuthorLetters.contains(ch); }))
        return true;
    const QString lower = author.toLower();
    return std::any_of(kKazakhNameEndings.begin(), kKazakhNameEndings.end(),
        [&](const QString &ending) { return lower.endsWith(ending); });
}

// The identifiers of the first shelf the category names, or none when it names no shelf.
std::optional<QSet<QString>> shelfPool(const QString &category, const QList<BookModel> &books)
{
    // The first matching shelf decides and later ones are not tried. A book outside the pool can
    // still get in by its category text in localAuthorCircles.
    for (const QString &shelf : HomeDiscoverySelection::shelfNames()) {
        if (!HomeDiscoverySelection::matchesCategory(shelf, category))
            continue;
        QList<BookCategory> categories;
        for (const BookModel &book : books) {
            if (book.category)
                categories += *book.category;
        }
        QSet<QString> ids;
        for (const BookModel &book : HomeDiscoverySelection::poolFor(shelf, books, categories))
            ids.insert(book.id);
        return ids;
    }
    return std::nullopt;
}

} // namespace

// Filters the catalogue by category, counts books by primary author, then draws up to count
// authors with a seeded shuffle, about two thirds of them with two or more books when there are
// enough. It works from the given books and sends no request.
AuthorCirclesResponse AuthorService::localAuthorCircles(
    int count, const QList<BookModel> &books, int seed, const std::optional<QString> &category) const
{
    const QString scope = category.value_or(QString()).trimmed().toLower();
    const std::optional<QSet<QString>> pool = shelfPool(scope, books);
    const bool kazakhRequest = containsAny(scope, kKazakhRequestMarkers);

    // QHash has no dependable order, so the names are also kept in order of first appearance; the
    // seeded shuffles then start from the same sequence for the same books.
    QStringList order;
    QHash<QString, qint64> counts;
    for (const BookModel &book : books) {
        if (!book.isActive || book.deleted)
            continue;
        if (!scope.isEmpty() && !(pool && pool->contains(book.id))) {
            const QString categoryId = book.categoryId.value_or(QString()).toLower();
            const QString categoryName = book.category ? book.category->name.toLower() : QString();
            const bool matches = categoryId == scope || categoryName.contains(scope)
                || (kazakhRequest && containsAny(categoryName, kKazakhRequestMarkers));
            if (!matches)
                continue;
        }
        const std::optional<QString> author = AuthorCatalogFallback::extractPrimaryAuthor(book.author);
        if (!author)
            continue;
        if (kazakhRequest && !looksKazakh(*author))
            continue;
        if (!counts.contains(*author))
            order += *author;
        ++counts[*author];
    }

    QList<AuthorCircleItem> items;
    // The picture is one that fetchKazakhWikipediaProfile may have stored earlier under this name.
    for (const QString &name : order)
        items += AuthorCircleItem {
            name, AuthorCatalogFallback::buildInitials(name), m_avatars.value(name), counts.value(name), 0};

    // One generator drives all four shuffles in turn, so adding, dropping or moving one changes
    // the draw that a given seed yields.
    SeededRandom random(seed);
    random.shuffle(items);
    QList<AuthorCircleItem> prolific;
    QList<AuthorCircleItem> others;
    for (const AuthorCircleItem &item : items)
        (item.bookCount >= 2 ? prolific : others) += item;
    random.shuffle(prolific);
    random.shuffle(others);

    // A negative count would upset the quota and the slices below, where mid takes a negative
    // length as the whole rest.
    const qsizetype wanted = std::max(count, 0);
    // std::lround takes halves away from zero: 12 of 18.
    const qsizetype quota = std::min<qsizetype>(prolific.size(), std::lround(double(wanted) * 0.65));
    // With 18 wanted, 20 prolific and 2 others, this takes 12 prolific, then both others, and the
    // loop adds 4 more from position 12. With only 5 prolific the quota is 5 and up to 13 others
    // follow.
    QList<AuthorCircleItem> chosen = prolific.mid(0, quota);
    chosen += others.mid(0, std::max<qsizetype>(0, wanted - quota));
    for (qsizetype next = quota; chosen.size() < wanted && next < prolific.size(); ++next)
        chosen += prolific[next];
    random.shuffle(chosen);

    AuthorCirclesResponse response;
    response.category = category.value_or(AuthorTexts::defaultCategory);
    response.displayTitle = kazakhRequest ? AuthorTexts::kazakhClassics : AuthorTexts::popularAuthors;
    response.subtitle = AuthorTexts::localSubtitle(order.size(), count);
    // Everyone who passed the filters counts here, while visibleCount covers only the authors
    // drawn.
    response.totalAuthorsInPool = order.size();
    response.visibleCount = chosen.size();
    response.rotationSeed = seed;
    response.authors = chosen;
    return response;
}
