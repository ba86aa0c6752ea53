/*
 * Reduces a loose book reference to a slug. The JSON overload renders its value as text for the
 * string overload, which unwraps quotes, looks for a books/ segment and otherwise takes what
 * follows the last slash; both routes end in normalizeSlug.
 */
#include "app/utils/books/book_slug.h"

#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

#include <QUrl>

namespace bookSlug {

namespace {

bool isSlugCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '_' || u == '-';
}

bool isApostrophe(QChar c)
{
    return c == u'\u2019' || c == u'\'' || c == u'`';
}

// The path of a URL or of an absolute path; the text itself otherwise.
QString candidatePath(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Taking the path drops a query or fragment: "/books/abai?page=2" becomes "/books/abai".
    if (url.isValid() && (!url.scheme().isEmpty() || text.startsWith(u'/')))
        return url.path();
    return text;
}

} // namespace

std::optional<QString> normalizeSlug(const QString &text)
{
    const QString lower = contentText::trimmed(text).toLower();
    if (lower.isEmpty())
        return std::nullopt;
    QString spelled;
    spelled.reserve(lower.size());
    // Apostrophes vanish before separators are handled, so "reader's" gives "readers", not
    // "reader-s".
    for (const QChar c : lower) {
        if (isApostrophe(c))
            continue;
        if (c == u'&')
            spelled += QStringLiteral(" and ");
        else
            spelled += c;
    }
    // Every run of separators ("_", "-" and foreign characters alike) becomes one hyphen.
    QString slug;
    slug.reserve(spelled.size());
    bool pendingHyphen = false;
    for (const QChar c : spelled) {
        if (isSlugCharacter(c) && c != u'_' && c != u'-') {
            // The hyphen waits for the next kept character, so none is written at either end: "--a
            // b_" gives "a-b".
            if (pendingHyphen && !slug.isEmpty())
                slug += u'-';
            pendingHyphen = false;
            slug += c;
        } else {
            pendingHyphen = true;
        }
    }
    if (slug.isEmpty())
        return std::nullopt;
    return slug;
}

std::optional<QString> extractSlugLikeValue(const QString &value)
{
    QString text = contentText::trimmed(value);
    if (text.isEmpty())
        return std::nullopt;
    // The size test keeps a lone quote from being taken as its own pair.
    if (text.size() >= 2 && (text.front() == u'"' || text.front() == u'\'') && text.back() == text.front())
        text = contentText::trimmed(text.mid(1, text.size() - 2));
    if (text.isEmpty())
        return std::nullopt;
    // The key stops at the next slash, so "books/abai/notes" gives "abai". A one-character key
    // does not match and falls to the last-slash rule.
    static const EcmaRegex bookPath(QStringLiteral("(?:^|/)books/([A-Za-z0-9][A-Za-z0-9_-]{1,})"), u"i");
    const QString candidate = candidatePath(text);
    if (!candidate.isEmpty()) {
        if (const std::optional<EcmaRegex::Match> match = bookPath.match(candidate))
            return normalizeSlug(match->captured(1));
    }
    const qsizetype slash = text.lastIndexOf(u'/');
    return normalizeSlug(slash < 0 ? text : text.mid(slash + 1));
}

std::optional<QString> extractSlugLikeValue(const ordered_json &value)
{
    if (value.is_null())
        return std::nullopt;
    return extractSlugLikeValue(contentText::textForm(value));
}

} // namespace bookSlug
