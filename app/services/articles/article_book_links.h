#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The book links of one article screen: it strips link tags from the display list, puts a book card after each
// paragraph that links a book, and finds the book behind a tapped card. The catalogue's slug index is built once
// for the screen, on a worker, from the local library (inactive books included), then the cached list, then the
// server's list only when the other two name fewer than 8 slugs; lookups made at once share that one run. Every
// answer, a miss included, is remembered for the life of the object. Used on the UI thread.
class ArticleBookLinks {
public:
    static constexpr int kServerListBelowSlugs = 8;
    static inline const QString kBookCardType = QStringLiteral("book_card [!BOOK]");

    // Where the books come from. Each may throw; a failing one is logged and passed over.
    struct Sources {
        // Every book of the device's library, inactive ones included.
        std::function<QCoro::Task<QList<BookModel>>()> libraryBooks;
        std::function<QCoro::Task<QList<BookModel>>()> cachedBooks;
        std::function<QCoro::Task<QList<BookModel>>()> serverBooks;
        // The library's book with that identifier, deleted and inactive ones included.
        std::function<QCoro::Task<std::optional<BookModel>>(QString)> libraryBook;
    };

    explicit ArticleBookLinks(Sources sources);
    ~ArticleBookLinks();
    ArticleBookLinks(const ArticleBookLinks &) = delete;
    ArticleBookLinks &operator=(const ArticleBookLinks &) = delete;

    // The display list's first step: link tags removed from text, html and edited text, a card segment after
    // each segment for each book it links, a paragraph of nothing but links replaced by its cards. A list
    // without any link, or one that would end up empty, comes back as given. Throws what the index throws.
    QCoro::Task<QList<Segment>> materializeBookLinks(QList<Segment> segments);
    // The card for a slug or path, remembered (a miss too).
    QCoro::Task<std::optional<BookCardData>> resolveBookCardBySlug(QString text);
    // The book a tapped card stands for: the library's book with its identifier, else the first of its
    // candidate slugs that the index finds.
    QCoro::Task<std::optional<BookModel>> resolveBookFromCard(BookCardData card);
    // Builds the slug index unless it holds any slug; callers at once share one run.
    QCoro::Task<> ensureBookCatalogLoaded();

    // The card shown for a book.
    static BookCardData cardOf(const BookModel &book);
    static Segment cardSegment(const BookCardData &card);
    // Whether a paragraph that links books holds nothing else, so that its cards take its place.
    static bool isLinksOnlyParagraph(const Segment &cleaned);
    // The segment with link tags removed from its texts; the same segment when none changed.
    static Segment withoutLinkTags(const Segment &segment);

private:
    struct State;
    static QCoro::Task<> loadBookCatalog(std::shared_ptr<State> state);
    static QCoro::Task<> ensureLoaded(std::shared_ptr<State> state);
    static QCoro::Task<std::optional<BookCardData>> resolveCard(std::shared_ptr<State> state, QString text);

    std::shared_ptr<State> m_state;
};
