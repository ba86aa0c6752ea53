/*
 * Turns the book links inside article segments into book cards and finds the book behind a card.
 * Display segments go through slug extraction, then resolveCard, which looks in the remembered
 * cards first and in the slug index second. The index is filled on first need, source by source,
 * with the heavy indexing and near matching handed to a worker. Coroutines that must outlast the
 * owner hold the shared State by pointer instead of using the object. A lookup must wait for
 * ensureLoaded before it reads the index, because a run publishes its result only at its end.
 */
#include "app/services/articles/article_book_links.h"

#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/services/articles/article_book_link_text.h"
#include "app/services/articles/book_slug_index.h"
#include "app/utils/async/single_flight.h"
#include "app/utils/text/content_text.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QHash>

using namespace Qt::StringLiterals;

// Held by shared pointer so that a running lookup or catalogue load keeps it alive after the
// ArticleBookLinks object is gone.
struct ArticleBookLinks::State {
    Sources sources;
    BookSlugIndex index;
    // Joins callers that find the index empty at the same time, so the sources are not read once
    // per caller.
    SingleFlight<> catalogueLoad;
    // Keyed by normalised slug. A key holding no card is a remembered miss, which differs from an
    // absent key, a slug not yet looked up.
    QHash<QString, std::optional<BookCardData>> cards;
};

namespace {

// Candidate slugs and hashing of a whole catalogue take longer than a frame.
QCoro::Task<BookSlugIndex> indexOnWorker(BookSlugIndex index, QList<BookModel> books)
{
    // The closure owns both the index and the books, so the worker depends on nothing in this
    // frame. It is mutable because indexing changes the captured index.
    QCoro::Task<BookSlugIndex> indexing
        = threadHandOff::run([index = std::move(index), books = std::move(books)]() mutable {
              index.index(books);
              return index;
          });
    BookSlugIndex indexed = co_await indexing;
    co_return indexed;
}

// Reads one source into the index; a source that fails is logged and leaves the index as it was.
QCoro::Task<BookSlugIndex> indexSource(
    BookSlugIndex index, std::function<QCoro::Task<QList<BookModel>>()> source, QString name)
{
    // A source left unset counts as one with no books; calling an empty std::function would throw.
    if (!source)
        co_return index;
    try {
        QCoro::Task<QList<BookModel>> reading = source();
        QList<BookModel> books = co_await std::move(reading);
        // The index is passed as a copy, not moved: if indexing throws, the last line must still
        // have the earlier index to return.
        QCoro::Task<BookSlugIndex> indexing = indexOnWorker(index, std::move(books));
        BookSlugIndex indexed = co_await std::move(indexing);
        co_return indexed;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Book links: the" << name << "book list failed:" << error.what();
    }
    co_return index;
}

// Only these base types can give way to their cards; a segment of another type stays in the list
// even when its text is empty after stripping. Both spellings of the paragraph type are accepted.
bool isParagraphLike(const QString &baseType)
{
    return baseType == "paragraph"_L1 || baseType == "pharagraph"_L1 || baseType == "sentence"_L1;
}

// A slug that names no key exactly is scored against every key, which takes milliseconds in a large catalogue.
QCoro::Task<std::optional<BookModel>> findOnWorker(BookSlugIndex index, QString slug)
{
    // The exact lookup runs on the calling thread, so a slug that is a key costs no hand-off. It
    // must come before the scan, whose closure takes the index and the slug away.
    if (std::optional<BookModel> exact = index.findExact(slug))
        co_return exact;
    QCoro::Task<std::optional<BookModel>> scanning
        = threadHandOff::run([index = std::move(index), slug = std::move(slug)] { return index.findNear(slug); });
    std::optional<BookModel> near = co_await scanning;
    co_return near;
}

} // namespace

ArticleBookLinks::ArticleBookLinks(Sources sources)
    : m_state(std::make_shared<State>())
{
    m_state->sources = std::move(sources);
}

ArticleBookLinks::~ArticleBookLinks() = default;

// Works in one pass: each segment is stripped of its tags, kept unless it was a paragraph of links
// alone, and followed by the cards of its slugs. Slugs are read from the original segment, since
// the cleaned one no longer has the url values.
QCoro::Task<QList<Segment>> ArticleBookLinks::materializeBookLinks(QList<Segment> segments)
{
    const std::shared_ptr<State> state = m_state; // the screen may close while a card resolves
    const bool anyLink = std::any_of(segments.cbegin(), segments.cend(), [](const Segment &segment) {
        return articleBookLinkText::mayHoldLinks(segment.text().value_or(QString()))
            || articleBookLinkText::mayHoldLinks(segment.html().value_or(QString()))
            || articleBookLinkText::mayHoldLinks(segment.editedText().value_or(QString()));
    });
    if (!anyLink)
        co_return segments;
    QList<Segment> built;
    built.reserve(segments.size());
    for (const Segment &segment : std::as_const(segments)) {
        const QStringList slugs = articleBookLinkText::extractBookLinkSlugsFromSegment(segment);
        const Segment cleaned = withoutLinkTags(segment);
        // A segment without slugs is kept even if it is an empty paragraph; only one that yields
        // slugs may be dropped. It is dropped before its cards are known, so a links-only
        // paragraph whose slugs match no book leaves nothing behind.
        if (slugs.isEmpty() || !isLinksOnlyParagraph(cleaned))
            built.append(cleaned);
        for (const QString &slug : slugs) {
            // Cards are awaited one after another, which keeps them in the order of the links:
            // slugs a and b give the segment, card a, card b.
            QCoro::Task<std::optional<BookCardData>> resolving = resolveCard(state, slug);
            const std::optional<BookCardData> card = co_await std::move(resolving);
            if (card)
                built.append(cardSegment(*card));
            else
                qDebug().noquote() << "Book links: no book for the slug" << slug;
        }
    }
    if (built.isEmpty())
        co_return segments; // nothing at all to show is worse than the tags
    co_return built;
}

// The state pointer is handed over before the wait and resolveCard keeps its own copy, so nothing
// here touches the object afterwards.
QCoro::Task<std::optional<BookCardData>> ArticleBookLinks::resolveBookCardBySlug(QString text)
{
    QCoro::Task<std::optional<BookCardData>> resolving = resolveCard(m_state, std::move(text));
    std::optional<BookCardData> card = co_await std::move(resolving);
    co_return card;
}

// Normalises the text, answers from the remembered cards if it can, else loads the catalogue and
// searches it. Different writings of one slug share an entry because the normalised form is the
// key. Text with no usable slug gives no card and is not remembered.
QCoro::Task<std::optional<BookCardData>> ArticleBookLinks::resolveCard(std::shared_ptr<State> state, QString text)
{
    const std::optional<QString> slug = articleBookLinkText::normalizeBookSlug(text);
    if (!slug)
        co_return std::nullopt;
    if (const auto known = state->cards.constFind(*slug); known != state->cards.cend()) {
        // Copied out of the hash, so that the answer does not depend on an iterator which a later
        // insert could invalidate.
        const std::optional<BookCardData> remembered = *known;
        co_return remembered;
    }
    QCoro::Task<> loading = ensureLoaded(state);
    co_await std::move(loading);
    QCoro::Task<std::optional<BookModel>> finding = findOnWorker(state->index, *slug);
    const std::optional<BookModel> book = co_await std::move(finding);
    const std::optional<BookCardData> card = book ? std::optional(cardOf(*book)) : std::nullopt;
    state->cards.insert(*slug, card);
    co_return card;
}

// Tries the library by identifier first, then the index with slugs drawn from the card. It
// bypasses the remembered cards, since those hold only card data and the caller needs the whole
// book. A library that throws or has no such book leads on to the slugs.
QCoro::Task<std::optional<BookModel>> ArticleBookLinks::resolveBookFromCard(BookCardData card)
{
    const std::shared_ptr<State> state = m_state;
    const QString id = contentText::trimmed(card.id.value_or(QString()));
    if (!id.isEmpty() && state->sources.libraryBook) {
        try {
            QCoro::Task<std::optional<BookModel>> reading = state->sources.libraryBook(id);
            const std::optional<BookModel> book = co_await std::move(reading);
            if (book)
                co_return book;
        } catch (const std::exception &error) {
            qDebug().noquote() << "Book links: the library could not read the book" << id << error.what();
        }
    }
    // The order is the priority, as the first candidate with a book wins: the identifier, links in
    // the subtitle, links in the description, and last the slug made from the title. Repeats are
    // left out to spare a second near scan.
    QStringList candidates;
    const auto add = [&candidates](const QString &slug) {
        if (!slug.isEmpty() && !candidates.contains(slug))
            candidates.append(slug);
    };
    add(id);
    for (const QString &slug : articleBookLinkText::extractBookLinkSlugs(card.subtitle.value_or(QString())))
        add(slug);
    for (const QString &slug : articleBookLinkText::extractBookLinkSlugs(card.description.value_or(QString())))
        add(slug);
    add(articleBookLinkText::slugifyLatinText(card.title.value_or(QString())).value_or(QString()));
    QCoro::Task<> loading = ensureLoaded(state);
    co_await std::move(loading);
    for (const QString &candidate : std::as_const(candidates)) {
        // The identifier was added as written, so it may hold nothing usable as a slug; such a
        // candidate is passed over and the next one is tried.
        const std::optional<QString> slug = articleBookLinkText::normalizeBookSlug(candidate);
        if (!slug)
            continue;
        QCoro::Task<std::optional<BookModel>> finding = findOnWorker(state->index, *slug);
        if (std::optional<BookModel> book = co_await std::move(finding))
            co_return book;
    }
    co_return std::nullopt;
}

QCoro::Task<> ArticleBookLinks::ensureBookCatalogLoaded()
{
    QCoro::Task<> loading = ensureLoaded(m_state);
    co_await std::move(loading);
}

QCoro::Task<> ArticleBookLinks::ensureLoaded(std::shared_ptr<State> state)
{
    if (!state->index.isEmpty())
        co_return;
    // An index still empty after a run is built again by the next lookup.
    QCoro::Task<> joining = state->catalogueLoad.run([state] { return loadBookCatalog(state); });
    co_await std::move(joining);
}

// Each step takes the index built so far and returns it enlarged, or unchanged when its source
// failed, so one broken source does not cost the books of the others. With 7 slugs after the first
// two sources the server is asked; with 8 it is not.
QCoro::Task<> ArticleBookLinks::loadBookCatalog(std::shared_ptr<State> state)
{
    state->index.clear();
    const Sources sources = state->sources; // the closures outlive any change of the owner
    BookSlugIndex index;
    QCoro::Task<BookSlugIndex> library = indexSource(index, sources.libraryBooks, u"library"_s);
    index = co_await std::move(library);
    QCoro::Task<BookSlugIndex> cached = indexSource(index, sources.cachedBooks, u"cached"_s);
    index = co_await std::move(cached);
    // The server's whole list is slow; it is asked only when the device knows almost nothing.
    if (index.size() < kServerListBelowSlugs) {
        QCoro::Task<BookSlugIndex> server = indexSource(index, sources.serverBooks, u"server"_s);
        index = co_await std::move(server);
    }
    // Published in one step at the end. Until then the shared index is empty, so a lookup that
    // starts meanwhile joins this run in ensureLoaded instead of searching half a catalogue.
    state->index = std::move(index);
}

BookCardData ArticleBookLinks::cardOf(const BookModel &book)
{
    const QString thumbnail = book.getValidThumbnailUrl();
    return BookCardData {
        .id = book.id,
        .title = book.title,
        .author = book.author,
        .thumbnailUrl = thumbnail.isEmpty() ? std::nullopt : std::optional(thumbnail),
        .description = book.description,
        .subtitle = book.category ? std::optional(book.category->name) : std::nullopt,
    };
}

Segment ArticleBookLinks::cardSegment(const BookCardData &card)
{
    return Segment(SegmentFields {.type = kBookCardType, .index = -1, .isUnderlined = false, .book = card});
}

bool ArticleBookLinks::isLinksOnlyParagraph(const Segment &cleaned)
{
    if (!isParagraphLike(cleaned.baseType()))
        return false;
    return SegmentTagUtils::sanitizePreviewText(EditableSegmentsDocument::plainTextOf(cleaned)).isEmpty();
}

// Only a text that stripping altered is put into the changes. Missing and empty texts are skipped,
// and with no change at all the segment is returned without going through copyWith.
Segment ArticleBookLinks::withoutLinkTags(const Segment &segment)
{
    SegmentChanges changes;
    bool changed = false;
    const auto clean = [&changed](const std::optional<QString> &text, std::optional<QString> &into) {
        if (!text || text->isEmpty())
            return;
        const QString stripped = articleBookLinkText::stripLinkTags(*text);
        if (stripped != *text) {
            into = stripped;
            changed = true;
        }
    };
    clean(segment.text(), changes.text);
    clean(segment.html(), changes.html);
    clean(segment.editedText(), changes.editedText);
    return changed ? segment.copyWith(changes) : segment;
}
