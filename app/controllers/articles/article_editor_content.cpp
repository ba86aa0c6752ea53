/*
 * Works on the editor's texts and JSON values without keeping any state. A book card is added in a
 * fixed order: decodeContentRoot makes the root, extractSegmentsForEditing points at the list
 * inside it, resolveNextSegmentIndex numbers the new entry and buildBookCardSegment makes it. The
 * pointer refers into the caller's root, so the root must stay alive and unreplaced until the card
 * is appended. Unusable input is answered with none, null or a fallback value, except that
 * decodeContentRoot throws.
 */
#include "app/controllers/articles/article_editor_content.h"

#include "app/controllers/articles/article_editor_texts.h"
#include "app/models/segments/segment_parser.h"
#include "app/services/home/search_text_matcher.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/text/content_text.h"
#include "app/utils/text/ecma_regex.h"

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace ArticleEditorContent {

namespace {

// The patterns are built once, on the first call, and their order is the order of the search. The
// index must be 0 to 2 and is not checked. The third title ends before a line that starts with
// "[!", or at the end of the text when no such line follows.
const EcmaRegex &titlePattern(int which)
{
    // Case-insensitive, and "." crosses line breaks.
    static const EcmaRegex patterns[] = {
        EcmaRegex(u"\\[title\\](.*?)\\[/title\\]", u"is"),
        EcmaRegex(u"\\[тақырып\\](.*?)\\[/тақырып\\]", u"is"),
        EcmaRegex(u"\\[!TITLE\\]\\s*(.*?)(?=\\r?\\n\\[!|$)", u"is"),
    };
    return patterns[which];
}

std::optional<QString> nonBlankTrimmed(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = contentText::trimmed(*value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

std::optional<qint64> indexValue(const ordered_json &value)
{
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The limit keeps the cast below inside the range of qint64, which ends near 9.22e18;
        // casting a larger value would be undefined.
        if (!std::isfinite(number) || std::fabs(number) > 9.0e18)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        // A text such as " 7 " gives 7, while "7.5" does not parse as a whole number and gives
        // none.
        const qint64 parsed = contentText::trimmed(QString::fromStdString(value.get<std::string>())).toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

} // namespace

TitleExtraction extractTitle(const QString &text)
{
    for (int which = 0; which < 3; ++which) {
        const std::optional<EcmaRegex::Match> match = titlePattern(which).match(text);
        if (!match)
            continue;
        const QString title = contentText::trimmed(match->captured(1));
        if (title.isEmpty())
            continue; // a blank capture does not stop the search
        QString rest = text;
        // The whole match is taken out, tags included: "[title]Snow[/title] It fell" gives the
        // title "Snow" and the content "It fell".
        const qsizetype at = rest.indexOf(match->captured(0));
        if (at >= 0)
            rest.remove(at, match->length());
        return {title, contentText::trimmed(rest)};
    }
    return {std::nullopt, text};
}

QString resolveThumbnailPreviewUrl(const QString &raw, const QString &primaryBaseUrl)
{
    const QString text = contentText::trimmed(raw);
    if (text.isEmpty())
        return text;
    if (text.startsWith(u"https://"_s))
        return text;
    if (text.startsWith(u"http://"_s)) {
        // These hosts keep plain http, so a development server without a certificate still loads.
        if (text.contains(u"localhost"_s) || text.contains(u"127.0.0.1"_s) || text.contains(u"10.0.2.2"_s))
            return text;
        return u"https://"_s + text.mid(7);
    }
    if (text.startsWith(u"//"_s))
        return u"https:"_s + text;
    QString base = primaryBaseUrl;
    // Closing slashes go first, so that a base ending in "/" and a path starting with "/" do not
    // join with two.
    while (base.endsWith(u'/'))
        base.chop(1);
    return text.startsWith(u'/') ? base + text : base + u'/' + text;
}

std::optional<ordered_json> decodeJsonRoot(const QString &text)
{
    std::optional<ordered_json> root = json::parse(text.toStdString());
    if (!root || !root->is_string())
        return root;
    const QString inner = contentText::trimmed(QString::fromStdString(root->get<std::string>()));
    // Only one level is unwrapped. A string that starts like an object or a list but does not
    // parse gives none, so decodeContentRoot can still try the segment parser; any other string
    // stays the root.
    if (inner.startsWith(u'{') || inner.startsWith(u'['))
        return json::parse(inner.toStdString());
    return root;
}

ordered_json decodeContentRoot(const QString &text)
{
    if (std::optional<ordered_json> root = decodeJsonRoot(text))
        return std::move(*root);
    // Reached only when the text is not JSON. The parser's normalised result is decoded by the
    // same route, so callers get the same kind of root for markup as for JSON.
    const SegmentParseResult parsed = parseSegmentsFromJson(text);
    if (!parsed.segments.isEmpty() && parsed.normalizedJson) {
        if (std::optional<ordered_json> root = decodeJsonRoot(*parsed.normalizedJson))
            return std::move(*root);
    }
    throw UserError(ArticleEditorTexts::contentFormat);
}

ordered_json *extractSegmentsForEditing(ordered_json &root)
{
    if (root.is_array())
        return &root;
    if (!root.is_object())
        return nullptr;
    // The [] operator stores null under a missing key, so the test below covers an absent
    // "segments" as well as one that is not a list.
    ordered_json &segments = root["segments"];
    if (!segments.is_array())
        segments = ordered_json::array();
    return &segments;
}

// Indexes 0, "4" and 2.9 are read as 0, 4 and 2, so the next one is 5. Three objects without an
// index give 3, and an empty list gives 0. A negative index never raises the starting value of -1.
qint64 resolveNextSegmentIndex(const ordered_json &list)
{
    if (!list.is_array())
        return 0;
    qint64 highest = -1;
    for (const ordered_json &value : list) {
        if (!value.is_object())
            continue;
        const auto found = value.find("index");
        if (found == value.end())
            continue;
        if (const std::optional<qint64> index = indexValue(*found))
            highest = std::max(highest, *index);
    }
    return highest >= 0 ? highest + 1 : qint64(list.size());
}

ordered_json buildBookCardSegment(const BookModel &book, qint64 index)
{
    const std::optional<QString> author = nonBlankTrimmed(book.author);
    // The cover stands in only when the book has no thumbnail address at all.
    const std::optional<QString> thumbnail = nonBlankTrimmed(book.thumbnailUrl ? book.thumbnailUrl : book.coverUrl);
    const std::optional<QString> description = nonBlankTrimmed(book.description);

    ordered_json nested = ordered_json::object();
    nested["id"] = book.id.toStdString();
    nested["title"] = book.title.toStdString();
    if (author)
        nested["author"] = author->toStdString();
    if (thumbnail)
        nested["thumbnailUrl"] = thumbnail->toStdString();
    if (description)
        nested["description"] = description->toStdString();

    // The optional values are read from the locals again, because the nested object is moved into
    // the card. Keys are written out in the order they are set here.
    ordered_json card = ordered_json::object();
    card["type"] = "book_card";
    card["index"] = index;
    card["book"] = std::move(nested);
    card["bookId"] = book.id.toStdString();
    card["bookTitle"] = book.title.toStdString();
    if (author)
        card["bookAuthor"] = author->toStdString();
    if (thumbnail)
        card["bookThumbnailUrl"] = thumbnail->toStdString();
    if (description)
        card["bookDescription"] = description->toStdString();
    return card;
}

QList<BookModel> bookCardCandidates(const QList<BookModel> &books)
{
    QList<BookModel> candidates;
    for (const BookModel &book : books) {
        if (!contentText::isBlank(book.id) && !contentText::isBlank(book.title))
            candidates.append(book);
    }
    // The sort is stable, so books with equal titles keep the order they came in. The comparison
    // goes by character code and not by language rules, which puts a title starting with "ә" after
    // one starting with "я".
    std::stable_sort(candidates.begin(), candidates.end(), [](const BookModel &a, const BookModel &b) {
        return contentText::trimmed(a.title.toLower()) < contentText::trimmed(b.title.toLower());
    });
    return candidates;
}

bool bookMatchesQuery(const BookModel &book, const QString &query)
{
    // Only a truly empty query passes here; one made of spaces goes on to the matcher.
    if (query.isEmpty())
        return true;
    return SearchTextMatcher::matchesQuery(query,
        {book.title, book.author, book.id, book.description,
            book.category ? std::optional<QString>(book.category->name) : std::nullopt, book.slug});
}

// The card has one picture address, which serves as both thumbnail and cover. The download flag is
// a placeholder that openBookFromCard overwrites after asking about the file.
BookModel bookFromCard(const BookCardData &card, const QString &nowIsoUtc)
{
    BookModel book;
    book.id = card.id.value_or(QString());
    book.title = card.title.value_or(ArticleEditorTexts::defaultBookTitle);
    book.thumbnailUrl = card.thumbnailUrl;
    book.coverUrl = card.thumbnailUrl;
    book.author = card.author;
    book.description = card.description;
    book.createdAt = nowIsoUtc;
    book.updatedAt = 0;
    book.deleted = false;
    book.isActive = true;
    book.isDownloaded = false;
    return book;
}

} // namespace ArticleEditorContent
