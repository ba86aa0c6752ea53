/*
 * Finds book slugs in article text and removes the link tags that carry them. Slugs come from the
 * url of a [LINK] tag or from a books/ path anywhere in the text; both go through the same
 * normalisation and are gathered without duplicates. The patterns are function-local statics,
 * built on first use and shared by later calls.
 */
#include "app/services/articles/article_book_link_text.h"

#include "app/models/segments/segment_model.h"
#include "app/utils/books/book_slug.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

using namespace Qt::StringLiterals;

namespace articleBookLinkText {

namespace {

void appendNew(QStringList &slugs, const std::optional<QString> &slug)
{
    if (slug && !slugs.contains(*slug))
        slugs.append(*slug);
}

bool isQuote(QChar c)
{
    return c == u'\'' || c == u'"';
}

} // namespace

// Matches opening, closing and self-closing forms in any letter case; the word boundary keeps
// "[LINKED]" out.
const EcmaRegex &linkTagPattern()
{
    static const EcmaRegex pattern(uR"(\[\s*(?:\/\s*)?LINK\b(?:\s*\/)?[^\]]*\])", u"gi");
    return pattern;
}

// Group 1 is the slug, at least two characters long: "/app/books/ab" captures "ab", while
// "books/a" does not match.
const EcmaRegex &bookPathPattern()
{
    static const EcmaRegex pattern(
        uR"((?:https?:\/\/[^\s\]]+)?\/?(?:app\/)?books\/([A-Za-z0-9][A-Za-z0-9_-]{1,}))", u"gi");
    return pattern;
}

// The url is in group 1 if double-quoted, 2 if single-quoted and 3 if bare; a bare one ends at
// white space or "]".
const EcmaRegex &linkTagUrlPattern()
{
    static const EcmaRegex pattern(
        uR"re(\[\s*LINK\b[^\]]*?\burl\b\s*=\s*(?:"([^"]+)"|'([^']+)'|([^\]\s]+))[^\]]*\])re", u"gi");
    return pattern;
}

std::optional<QString> normalizeBookSlug(const QString &text)
{
    return bookSlug::normalizeSlug(text);
}

std::optional<QString> slugifyLatinText(const QString &text)
{
    // The same steps as a slug without the first trim; white space turns into hyphens that go at the ends, so
    // the answer is the same.
    if (text.isEmpty())
        return std::nullopt;
    return bookSlug::normalizeSlug(text);
}

// Takes one quote off each end, then keeps the slug of a book path, or treats the whole value as a
// slug if there is no path.
std::optional<QString> extractSlugFromBookPath(const QString &text)
{
    QString value = contentText::trimmed(text);
    if (!value.isEmpty() && isQuote(value.front()))
        value.remove(0, 1);
    // Emptiness is tested again because a lone quote has just been removed, and back() needs a
    // character.
    if (!value.isEmpty() && isQuote(value.back()))
        value.chop(1);
    if (value.isEmpty())
        return std::nullopt;
    if (const std::optional<EcmaRegex::Match> match = bookPathPattern().match(value))
        value = match->captured(1);
    return normalizeBookSlug(value);
}

// Tag urls are read first, so their slugs lead even when a plain path stands earlier in the text.
// The second pass sees the paths inside tags again; appendNew drops the repeats.
QStringList extractBookLinkSlugs(const QString &text)
{
    QStringList slugs;
    if (text.isEmpty())
        return slugs;
    for (const EcmaRegex::Match &match : linkTagUrlPattern().matchAll(text)) {
        const QString value = match.hasCaptured(1) ? match.captured(1)
            : match.hasCaptured(2)                 ? match.captured(2)
                                                   : match.captured(3);
        appendNew(slugs, extractSlugFromBookPath(value));
    }
    for (const EcmaRegex::Match &match : bookPathPattern().matchAll(text))
        appendNew(slugs, normalizeBookSlug(match.captured(1)));
    return slugs;
}

QStringList extractBookLinkSlugsFromSegment(const Segment &segment)
{
    QStringList slugs;
    for (const std::optional<QString> &text : {segment.text(), segment.html(), segment.editedText()}) {
        if (!text)
            continue;
        for (const QString &slug : extractBookLinkSlugs(*text))
            appendNew(slugs, slug);
    }
    return slugs;
}

// A tag becomes a space so that its neighbours do not merge: "a[LINK]b" gives "a b". Text between
// an opening and a closing tag stays. Any run of two or more white-space characters, line breaks
// included, shrinks to one space.
QString stripLinkTags(const QString &text)
{
    static const EcmaRegex whiteRuns(uR"(\s{2,})", u"g");
    const QString untagged = linkTagPattern().replace(text, u" ");
    return contentText::trimmed(whiteRuns.replace(untagged, u" "));
}

bool mayHoldLinks(const QString &text)
{
    return text.contains("[LINK"_L1) || text.contains("/books/"_L1);
}

} // namespace articleBookLinkText
