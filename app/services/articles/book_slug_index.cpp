/*
 * Gives books several URL slugs and answers a slug with the book that fits it best. index stores a
 * book at most once and its slugs as keys: three lists hold a key, its words and its book's
 * position at the same place, so they must grow together, and a hash serves exact lookups. find
 * asks the hash first and scans the keys with score only when that fails. Nothing matches until
 * index has run.
 */
#include "app/services/articles/book_slug_index.h"

#include "app/services/articles/article_book_link_text.h"
#include "app/utils/books/book_slug.h"

#include <QSet>

QStringList BookSlugIndex::candidates(const BookModel &book)
{
    QStringList slugs;
    const auto add = [&slugs](const std::optional<QString> &slug) {
        if (slug && !slugs.contains(*slug))
            slugs.append(*slug);
    };
    add(articleBookLinkText::normalizeBookSlug(book.slug.value_or(QString())));
    add(articleBookLinkText::normalizeBookSlug(book.appDisplayName.value_or(QString())));
    add(articleBookLinkText::normalizeBookSlug(book.id));
    add(articleBookLinkText::slugifyLatinText(book.title));
    add(articleBookLinkText::slugifyLatinText(book.title + u' ' + book.author.value_or(QString())));
    add(articleBookLinkText::slugifyLatinText(book.author.value_or(QString())));
    add(articleBookLinkText::extractSlugFromBookPath(book.coverUrl.value_or(QString())));
    return slugs;
}

QStringList BookSlugIndex::tokensOf(const QString &slug)
{
    QStringList tokens;
    for (const QStringView part : QStringView(slug).split(u'-')) {
        // Parts of one or two characters are dropped: "abai-zholy-2" gives "abai" and "zholy".
        if (part.size() >= 3 && !tokens.contains(part))
            tokens.append(part.toString());
    }
    return tokens;
}

int BookSlugIndex::score(
    const QString &slug, const QStringList &slugTokens, const QString &key, const QStringList &keyTokens)
{
    int score = 0;
    // The hyphen must follow at once, so that the shorter slug ends on a word: "abai-zholy"
    // extends "abai" and scores 120, while "abaiev" only contains it and scores 80.
    const bool slugExtendsKey = slug.size() > key.size() && slug.startsWith(key) && slug.at(key.size()) == u'-';
    const bool keyExtendsSlug = key.size() > slug.size() && key.startsWith(slug) && key.at(slug.size()) == u'-';
    if (slugExtendsKey || keyExtendsSlug)
        score = kPrefixScore;
    else if (slug.contains(key) || key.contains(slug))
        score = kContainsScore;
    if (!slugTokens.isEmpty() && !keyTokens.isEmpty()) {
        // Both lists hold each word once, so a word the slug repeats counts once.
        int shared = 0;
        for (const QString &token : slugTokens) {
            if (keyTokens.contains(token))
                ++shared;
        }
        // The larger of the two scores counts, not their sum: two shared words make 50 and leave a
        // containment at 80, four make 100 and replace it.
        score = std::max(score, shared * kSharedTokenScore);
    }
    return score;
}

void BookSlugIndex::index(const QList<BookModel> &books)
{
    for (const BookModel &book : books) {
        const QStringList slugs = candidates(book);
        // Stays -1 until the book claims a free slug, so a book whose slugs are all taken is never
        // added to m_books.
        int bookIndex = -1;
        for (const QString &slug : slugs) {
            if (m_bookOfKey.contains(slug))
                continue; // the first book to claim a slug keeps it
            if (bookIndex < 0) {
                bookIndex = int(m_books.size());
                m_books.append(book);
            }
            m_bookOfKey.insert(slug, bookIndex);
            m_keys.append(slug);
            m_keyTokens.append(tokensOf(slug));
            m_keyBooks.append(bookIndex);
        }
    }
}

void BookSlugIndex::clear()
{
    m_books.clear();
    m_keys.clear();
    m_keyTokens.clear();
    m_keyBooks.clear();
    m_bookOfKey.clear();
}

std::optional<BookModel> BookSlugIndex::find(const QString &slug) const
{
    if (std::optional<BookModel> exact = findExact(slug))
        return exact;
    return findNear(slug);
}

std::optional<BookModel> BookSlugIndex::findExact(const QString &slug) const
{
    if (const auto exact = m_bookOfKey.constFind(slug); exact != m_bookOfKey.cend())
        return m_books.at(*exact);
    return std::nullopt;
}

std::optional<BookModel> BookSlugIndex::findNear(const QString &slug) const
{
    // Every key contains the empty string, so without this test an empty slug could find a book.
    if (slug.isEmpty())
        return std::nullopt;
    const QStringList slugTokens = tokensOf(slug);
    int bestScore = 0;
    qsizetype best = -1;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        const int keyScore = score(slug, slugTokens, m_keys.at(i), m_keyTokens.at(i));
        if (keyScore > bestScore) {
            bestScore = keyScore;
            best = i;
        }
    }
    if (best < 0 || bestScore < kMinimumScore)
        return std::nullopt;
    return m_books.at(m_keyBooks.at(best));
}
