#pragma once

#include "app/models/books/book_card_data.h"
#include "app/models/books/book_model.h"
#include "app/utils/json/json.h"

#include <QList>
#include <QString>
#include <optional>

// The article editor's rules over its texts, without a widget: the title found in pasted content, the thumbnail
// preview address, the content root a book card is added to, and the card itself.
namespace ArticleEditorContent {

struct TitleExtraction {
    // None: no pattern gave a title, and the content is the input unchanged.
    std::optional<QString> title;
    QString content;
};

// A title in '[title]…[/title]', '[тақырып]…[/тақырып]' or a "[!TITLE]" line (tried in this order, a blank
// capture going on to the next), and the content with that match removed, trimmed.
TitleExtraction extractTitle(const QString &text);

// The address the thumbnail preview loads for the URL field's text: https kept, plain http made https except on
// loopback and emulator hosts, "//" given "https:", paths put on `primaryBaseUrl`; empty for an empty text.
QString resolveThumbnailPreviewUrl(const QString &raw, const QString &primaryBaseUrl);

// The JSON value of the text, decoding once more a string that holds JSON text; none when it is not JSON.
std::optional<ordered_json> decodeJsonRoot(const QString &text);
// The JSON of the text, else the segments JSON that tag markup or HTML converts to. Throws UserError with
// the format text when it is neither.
ordered_json decodeContentRoot(const QString &text);
// The segment list inside a content root: the root when it is a list, its "segments" list when it is an object
// (a new empty one stored there when it has none); null for any other root.
ordered_json *extractSegmentsForEditing(ordered_json &root);

// One more than the highest "index" of the list's objects; the number of values when none has an index of 0 or
// more. Numbers are truncated, texts parsed, anything else ignored.
qint64 resolveNextSegmentIndex(const ordered_json &list);
// A book-card segment carrying the book nested under "book" and as flat keys; optional keys only when not blank.
ordered_json buildBookCardSegment(const BookModel &book, qint64 index);
// The books a card can be made for (identifier and title not blank), sorted by lower-cased, trimmed title.
QList<BookModel> bookCardCandidates(const QList<BookModel> &books);
// An empty query matches every book; otherwise the unified search's matcher over the book's title, author,
// identifier, description, category name and slug.
bool bookMatchesQuery(const BookModel &book, const QString &query);
// The book record opened for a card the local library does not hold; `nowIsoUtc` is its creation time.
BookModel bookFromCard(const BookCardData &card, const QString &nowIsoUtc);

} // namespace ArticleEditorContent
