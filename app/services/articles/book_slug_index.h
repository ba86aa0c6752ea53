#pragma once

#include "app/models/books/book_model.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The catalogue's books by URL slug, for the book links of articles: every book is indexed under each of its
// slug candidates, and a slug that names no key exactly finds the best near key (a prefix, a containment or
// shared words). A plain value with no Qt parent, so a worker can build it and hand it back.
class BookSlugIndex {
public:
    static constexpr int kPrefixScore = 120;
    static constexpr int kContainsScore = 80;
    static constexpr int kSharedTokenScore = 25;
    // One shared word is not enough to name a book, two are.
    static constexpr int kMinimumScore = 50;

    // The slugs a book may be linked by, in order of preference, without repeats.
    static QStringList candidates(const BookModel &book);
    // How well an indexed key answers a slug that is not exactly it; 0 when not at all.
    static int score(
        const QString &slug, const QStringList &slugTokens, const QString &key, const QStringList &keyTokens);
    // The hyphen-separated parts of a slug that are long enough to count as words, each once.
    static QStringList tokensOf(const QString &slug);

    // Adds each book under each of its candidates; a slug already taken keeps its first book.
    void index(const QList<BookModel> &books);
    void clear();
    bool isEmpty() const { return m_keys.isEmpty(); }
    int size() const { return int(m_keys.size()); }

    // The book under exactly that normalised slug, else the best-scored key's book at or above the minimum.
    std::optional<BookModel> find(const QString &slug) const;
    // The two halves of find: a hash lookup, and a scan of every key (long for a large catalogue).
    std::optional<BookModel> findExact(const QString &slug) const;
    std::optional<BookModel> findNear(const QString &slug) const;

private:
    QList<BookModel> m_books;
    // Keys in the order they were indexed, so that equal scores go to the earlier key.
    QStringList m_keys;
    QList<QStringList> m_keyTokens;
    QList<int> m_keyBooks;
    QHash<QString, int> m_bookOfKey;
};
