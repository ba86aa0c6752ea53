/*
 * Turns a book's segments into the typed, styled blocks of an export document. The parse loop
 * sends a segment down one of four branches, tested in the order divider, image, table, text, and
 * leaves out segments with nothing to show. On the text branch the tags, base type and style are
 * turned separately into block type, font, size, alignment, indent and label, while the words come
 * from edited text, HTML or plain text. Sizes and indents come in as CSS pixels and leave as
 * points. The helpers keep no state; only the loop remembers whether a chapter has been seen.
 */
#include "app/models/book_editing/book_document_parser.h"

#include "app/models/book_editing/book_document_runs.h"
#include "app/models/book_editing/book_document_tables.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/segment_model.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/html/html_fragment_text.h"
#include "app/utils/text/ecma_regex.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Type = BookDocumentBlockType;

// The callout vocabulary; a segment has a callout tag when one of its tags, other than the structural ones, is here.
const QStringList &calloutVocabulary()
{
    return SegmentTagUtils::calloutTags();
}

// These tags decide the block's own shape, so hasCalloutTag() ignores them even if the vocabulary
// lists them.
bool isStructuralTag(const QString &tag)
{
    static const QStringList structural {
        u"TITLE"_s, u"SUBHEADING"_s, u"LIST_DOT"_s, u"DIVIDER"_s, u"IMG"_s, u"TABLE"_s};
    return structural.contains(tag);
}

bool hasCalloutTag(const QStringList &tags)
{
    return std::any_of(tags.begin(), tags.end(),
        [](const QString &tag) { return !isStructuralTag(tag) && calloutVocabulary().contains(tag); });
}

QString styleClass(const Segment &segment)
{
    return segment.style() && segment.style()->cssClass ? segment.style()->cssClass->trimmed().toLower() : QString();
}

bool isChapterHeading(const Segment &segment)
{
    // A heading without a level is read as 99 and so is a plain heading, not a chapter; level 0
    // counts as a chapter like level 1.
    return segment.baseType() == u"heading" && segment.level().value_or(99) <= 1;
}

// The order of the tests is the precedence when several apply: a segment tagged SUBHEADING and
// QUOTE is a subheading, and a QUOTE is settled before the callout vocabulary is asked. Dividers,
// images and tables do not get here, since parse() handles them first.
Type blockTypeOf(const Segment &segment, const QStringList &tags)
{
    if (tags.contains(u"TITLE"_s) || isChapterHeading(segment))
        return Type::chapter;
    if (segment.baseType() == u"heading")
        return Type::heading;
    if (tags.contains(u"SUBHEADING"_s))
        return Type::subheading;
    if (tags.contains(u"QUOTE"_s))
        return Type::quote;
    if (tags.contains(u"LIST_DOT"_s))
        return Type::listItem;
    if (segment.baseType() == u"video")
        return Type::videoLink;
    if (segment.isBookCard())
        return Type::bookCard;
    if (hasCalloutTag(tags))
        return Type::callout;
    // The CSS class is the last resort, used when neither tags nor base type have decided.
    static const QStringList calloutClasses {u"sidebar"_s, u"note"_s, u"info"_s, u"warning"_s};
    if (calloutClasses.contains(styleClass(segment)))
        return Type::callout;
    return Type::paragraph;
}

double fontSizeOf(const Segment &segment, const QStringList &tags, double baseFontSize)
{
    // The factor 0.75 turns CSS pixels into points: 16 px gives 12 pt. The clamp keeps extreme
    // reader settings within 10 to 18 pt before the factors below are applied.
    const double base = std::clamp(baseFontSize * 0.75, 10.0, 18.0);
    if (tags.contains(u"TITLE"_s))
        return std::clamp(base * 1.45, 16.0, 28.0);
    if (segment.baseType() == u"heading") {
        const qint64 level = segment.level().value_or(1);
        // From a base of 12 pt, level 1 gives 16.2 and level 2 gives 14.64, but level 3 gives
        // 13.68 and is raised to 14 by the clamp, as are deeper levels.
        const double factor = level == 1 ? 1.35 : level == 2 ? 1.22 : level == 3 ? 1.14 : 1.08;
        return std::clamp(base * factor, 14.0, 24.0);
    }
    if (tags.contains(u"SUBHEADING"_s))
        return std::clamp(base * 1.08, 12.0, 20.0);
    return base;
}

BookDocumentAlignment alignmentOf(const Segment &segment, const QStringList &tags, Qt::LayoutDirection direction)
{
    // An alignment written in the style wins over the defaults by tag; a value other than the four
    // tested, such as "start", falls through to those defaults.
    const QString written
        = segment.style() && segment.style()->alignment ? segment.style()->alignment->trimmed().toLower() : QString();
    if (written == u"center")
        return BookDocumentAlignment::center;
    if (written == u"right")
        return BookDocumentAlignment::right;
    if (written == u"left")
        return BookDocumentAlignment::left;
    if (written == u"justify")
        return BookDocumentAlignment::justify;
    if (tags.contains(u"TITLE"_s) || isChapterHeading(segment))
        return BookDocumentAlignment::center;
    // A subheading starts at the side where reading starts, hence the dependence on direction.
    if (tags.contains(u"SUBHEADING"_s))
        return direction == Qt::RightToLeft ? BookDocumentAlignment::right : BookDocumentAlignment::left;
    return BookDocumentAlignment::justify;
}

std::optional<double> number(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// A CSS length in points; none when it does not read.
std::optional<double> cssLengthPt(const QString &written, double baseFontSize)
{
    QString value = written.trimmed().toLower();
    if (value.isEmpty())
        return std::nullopt;
    // An em is taken relative to the base font size: "2em" at 16 px is 32 px, so 24 pt. "2rem"
    // also enters here, but the "2r" that is left is no number and gives none.
    if (value.endsWith(u"em")) {
        const std::optional<double> em = number(value.remove(u"em"_s));
        return em ? std::optional<double>(*em * baseFontSize * 0.75) : std::nullopt;
    }
    if (value.endsWith(u"pt"))
        return number(value.remove(u"pt"_s));
    if (value.endsWith(u"px")) {
        const std::optional<double> px = number(value.remove(u"px"_s));
        return px ? std::optional<double>(*px * 0.75) : std::nullopt;
    }
    // A bare number counts as pixels, so "20" and "20px" both give 15 pt. Other units, such as
    // "5%", fail to read as a number and give none.
    const std::optional<double> px = number(value);
    return px ? std::optional<double>(*px * 0.75) : std::nullopt;
}

double firstLineIndentOf(const Segment &segment, Type type, const QStringList &tags, double baseFontSize)
{
    if (type != Type::paragraph || hasCalloutTag(tags) || tags.contains(u"LIST_DOT"_s))
        return 0;
    const std::optional<QString> &indent = segment.style() ? segment.style()->textIndent : std::nullopt;
    // A written "0" is respected and gives no indent; only a missing, blank or unreadable value
    // goes on to the default.
    if (indent && !indent->trimmed().isEmpty()) {
        if (const std::optional<double> points = cssLengthPt(*indent, baseFontSize))
            return *points;
    }
    // The default is one and a half times the font size: 16 px gives 24 px, so 18 pt.
    return baseFontSize * 1.5 * 0.75;
}

// The block type is asked first, then the first matching tag in segment order, then the CSS class.
std::optional<QString> calloutLabelOf(const Segment &segment, Type type, const QStringList &tags)
{
    if (type == Type::subheading)
        return u"SUBHEADING"_s;
    if (type == Type::quote)
        return u"QUOTE"_s;
    static const QStringList skipped {u"LIST_DOT"_s, u"DIVIDER"_s, u"IMG"_s, u"TABLE"_s, u"TITLE"_s};
    for (const QString &tag : tags) {
        if (!skipped.contains(tag) && calloutVocabulary().contains(tag))
            return tag;
    }
    // The class names and the labels are not the same words: "note" gives INFO, while "sidebar"
    // gives NOTE.
    const QString cssClass = styleClass(segment);
    if (cssClass == u"note" || cssClass == u"info")
        return u"INFO"_s;
    if (cssClass == u"warning")
        return u"WARNING"_s;
    if (cssClass == u"sidebar")
        return u"NOTE"_s;
    return std::nullopt;
}

BookDocumentFontFamily fontFamilyOf(const QStringList &tags, Qt::LayoutDirection direction)
{
    const bool rtl = direction == Qt::RightToLeft;
    // SUBHEADING is tested before TITLE here, the reverse of blockTypeOf(): a segment with both
    // tags is a chapter set in the subheading face. The base type plays no part, so a heading
    // without these tags can end up in the body face.
    if (tags.contains(u"SUBHEADING"_s))
        return rtl ? BookDocumentFontFamily::subheadingRtl : BookDocumentFontFamily::subheadingLtr;
    if (tags.contains(u"TITLE"_s))
        return BookDocumentFontFamily::title;
    if (tags.contains(u"QUOTE"_s))
        return BookDocumentFontFamily::quote;
    static const QStringList academy {u"DEFINITION"_s, u"EXAMPLE"_s, u"FACT"_s, u"FAQ"_s, u"MOTIVATION"_s, u"HUMOR"_s,
        u"SPOILER"_s, u"STORY"_s, u"DIALOGUE"_s, u"POEM"_s, u"TASK"_s, u"CONCLUSION"_s};
    if (std::any_of(tags.begin(), tags.end(), [](const QString &tag) { return academy.contains(tag); }))
        return rtl ? BookDocumentFontFamily::academyRtl : BookDocumentFontFamily::academyLtr;
    return BookDocumentFontFamily::body;
}

QString documentTextOf(const Segment &segment, const BookDocumentParserConfig &config)
{
    // A card's text is put together from its book's fields, one per line, and returned before the
    // text transform and the token stripping. A card without a book goes on like ordinary text.
    if (segment.isBookCard() && segment.book()) {
        QStringList lines;
        for (const std::optional<QString> &field :
            {segment.book()->title, segment.book()->author, segment.book()->description}) {
            if (field && !field->trimmed().isEmpty())
                lines.append(field->trimmed());
        }
        return BookDocumentParser::sanitize(lines.join(u'\n').trimmed());
    }
    if (segment.baseType() == u"video") {
        const QString address
            = segment.url() && !segment.url()->isEmpty() ? *segment.url() : segment.source().value_or(QString());
        return BookDocumentParser::sanitize(address.trimmed());
    }
    QString text = BookDocumentParser::plainText(segment);
    // The transform runs before the clean-up steps, so whatever tokens or spaces it yields are
    // still cleaned.
    if (config.textTransform && !text.isEmpty())
        text = config.textTransform(text);
    static const QSet<QString> inlineTags {u"B"_s, u"TERM"_s, u"I"_s, u"QUOTE"_s};
    text = SegmentTagUtils::stripDanglingRenderTokens(text, inlineTags, SegmentTagUtils::InlineFormatting::Keep);
    // Blanks and tabs at line ends are removed throughout the text: "a \t\nb" becomes "a\nb".
    // Blanks at the start of a line stay.
    static const EcmaRegex spacesBeforeBreak(u"[ \\t]+\\n"_s, u"g"_s);
    text = spacesBeforeBreak.replace(text, u"\n");
    return BookDocumentParser::sanitize(text.trimmed());
}

QList<BookDocumentTextRun> runsOf(const Segment &segment, const BookDocumentParserConfig &config,
    const QString &documentText, const BookDocumentRuns::Style &base, Qt::LayoutDirection direction)
{
    // An edit is plain text: it replaces the HTML as the source of the runs, so that the edit reaches the PDF.
    if (!segment.hasEditedText()) {
        // The HTML field is preferred; a text field counts as HTML as soon as it contains "<".
        QString source;
        if (segment.html() && !segment.html()->isEmpty())
            source = *segment.html();
        else if (segment.text() && segment.text()->contains(u'<'))
            source = *segment.text();
        if (!source.trimmed().isEmpty()) {
            // The source is read afresh from the segment, so the transform already applied to
            // documentText has not reached it and has to be applied here.
            if (config.textTransform)
                source = config.textTransform(source);
            // HTML that yields no runs, such as empty markup, falls back to the plain document
            // text below.
            const QList<BookDocumentTextRun> runs = BookDocumentRuns::htmlRuns(source, base, direction);
            if (!runs.isEmpty())
                return runs;
        }
    }
    return BookDocumentRuns::inlineRuns(documentText, base, direction);
}

} // namespace

// Blocks keep the order of the segments, but there may be fewer of them: an image without an
// address, a table without rows and a text segment with neither text nor HTML are skipped before
// anything is appended.
BookDocument BookDocumentParser::parse(
    const BookModel &book, const BookDocumentParserConfig &config, const QList<Segment> &segments)
{
    BookDocument document {{book.title, book.author, book.description}, {}};
    bool chapterSeen = false;
    for (const Segment &segment : segments) {
        BookDocumentBlock block;
        // A direction in the config overrides the segments' own; without either, the text runs
        // left to right.
        block.direction
            = config.direction.value_or(segment.style() ? segment.style()->textDirection() : Qt::LeftToRight);
        for (const QString &tag : segment.specialTags()) {
            if (!block.tags.contains(tag))
                block.tags.append(tag);
        }
        if (segment.isDivider()) {
            block.type = Type::divider;
            block.content = BookDocumentDividerBlock {};
        } else if (segment.isImage()) {
            const QString url = segment.imagePath().value_or(QString()).trimmed();
            if (url.isEmpty())
                continue;
            block.type = Type::image;
            // Width and height fall back separately, from the display size to the stored size, and
            // stay unset when neither is there.
            block.content
                = BookDocumentImageBlock {url, segment.displayWidth() ? segment.displayWidth() : segment.width(),
                    segment.displayHeight() ? segment.displayHeight() : segment.height()};
        } else if (segment.baseType() == u"table" || block.tags.contains(u"TABLE"_s)) {
            QList<QStringList> rows = BookDocumentTables::rowsOf(segment);
            if (rows.isEmpty())
                continue;
            block.type = Type::table;
            // The caption is worked out from the rows, so this must come before they are moved
            // into the block.
            const std::optional<QString> caption = BookDocumentTables::captionOf(plainText(segment).trimmed(), rows);
            block.content = BookDocumentTableBlock {std::move(rows), caption};
        } else {
            const QString text = documentTextOf(segment, config);
            // Blank text alone is no reason to skip, because runsOf() can still draw runs from the
            // HTML.
            if (text.trimmed().isEmpty() && (!segment.html() || segment.html()->isEmpty()))
                continue;
            // The type has to be set before the indent and the label, which are computed from it;
            // the font, alignment and size go by the segment and its tags.
            block.type = blockTypeOf(segment, block.tags);
            BookDocumentRuns::Style base;
            base.underline = segment.isUnderlined();
            base.fontFamily = fontFamilyOf(block.tags, block.direction);
            BookDocumentTextBlock body;
            body.runs = runsOf(segment, config, text, base, block.direction);
            body.alignment = alignmentOf(segment, block.tags, block.direction);
            body.fontSizePt = fontSizeOf(segment, block.tags, config.baseFontSize);
            body.lineHeight = config.lineHeight;
            body.firstLineIndentPt = firstLineIndentOf(segment, block.type, block.tags, config.baseFontSize);
            body.calloutLabel = calloutLabelOf(segment, block.type, block.tags);
            block.content = std::move(body);
            if (block.type == Type::chapter) {
                // The first chapter gets no page break, even when other blocks precede it; later
                // chapters do. Skipped segments don't count, as they never get this far.
                block.pageBreakBefore = chapterSeen;
                chapterSeen = true;
            }
        }
        document.blocks.append(std::move(block));
    }
    return document;
}

// Removes invisible characters: zero-width spaces and joiners, direction marks, embeddings and
// isolates, and the byte order mark. They are single UTF-16 units outside the surrogate range, so
// checking unit by unit can't split a character pair. Dropping the joiner also separates emoji
// that were joined by it.
QString BookDocumentParser::sanitize(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool dropped = u == 0x061C || (u >= 0x200B && u <= 0x200F) || (u >= 0x202A && u <= 0x202E)
            || (u >= 0x2066 && u <= 0x2069) || u == 0xFEFF;
        if (!dropped)
            out.append(c);
    }
    return out;
}

QString BookDocumentParser::stripLeadingMetadataMarkers(const QString &input)
{
    // Leading white space goes even when no marker follows, so that the patterns anchored at the
    // start can match.
    QString text = input;
    qsizetype start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    text = text.mid(start);
    static const EcmaRegex quoteMark(u"^(?:>|&gt;)\\s*"_s);
    // Each part is optional, so this matches the empty string too. At most one colon or dash is
    // taken: "[!A]: text" leaves "text".
    static const EcmaRegex separator(u"^\\s*[:\\-\u2013\u2014]?\\s*"_s);
    // Up to 8 rounds, each taking a leading quote mark and then one "[!TAG]" token with its separator: "> [!A] [!B]
    // text" loses both tokens. A round that takes neither, or meets a tag without "!", ends the stripping.
    for (int round = 0; round < 8; ++round) {
        bool took = false;
        if (const std::optional<EcmaRegex::Match> match = quoteMark.match(text)) {
            text = text.mid(match->end());
            took = true;
        }
        // The closing bracket must lie at index 100 or below; otherwise the bracket is treated as
        // ordinary text, not as a tag.
        const qsizetype close = text.startsWith(u'[') ? text.indexOf(u']') : -1;
        const std::optional<ParsedSegmentTagToken> token
            = close >= 0 && close <= 100 ? SegmentTagUtils::parseBracketTagToken(text.left(close + 1)) : std::nullopt;
        if (token && !token->isClosing && token->hasBang) {
            text = text.mid(close + 1);
            const std::optional<EcmaRegex::Match> rest = separator.match(text);
            if (rest)
                text = text.mid(rest->end());
            continue;
        }
        // A round that took just a quote mark goes on, so "> > text" loses both marks. A bracket
        // still in front has already been refused as a token, and ends the loop.
        if (!took || text.startsWith(u'['))
            break;
    }
    return text;
}

QString BookDocumentParser::stripMarkup(const QString &html)
{
    return htmlFragmentText(html);
}

// The first source that has content wins: the edit, the sentences of a paragraph, the text, the
// stripped HTML, then the parts. The result is not trimmed; callers do that.
QString BookDocumentParser::plainText(const Segment &segment)
{
    if (segment.hasEditedText())
        return *segment.editedText();
    if (segment.isParagraph() && segment.sentences() && !segment.sentences()->isEmpty()) {
        QStringList texts;
        // Stripped HTML stands in only for a sentence whose text is empty.
        for (const Sentence &sentence : *segment.sentences())
            texts.append(sentence.text.isEmpty() && sentence.html ? stripMarkup(*sentence.html) : sentence.text);
        return texts.join(u' ');
    }
    if (segment.text() && !segment.text()->isEmpty())
        return *segment.text();
    if (segment.html() && !segment.html()->isEmpty())
        return stripMarkup(*segment.html());
    QStringList parts;
    if (segment.parts() && segment.parts()->is_array()) {
        for (const ordered_json &part : *segment.parts()) {
            // The check must come before the lookup below: operator[] on a const object may not be
            // used with a missing key.
            if (!part.is_object() || !part.contains("text"))
                continue;
            const ordered_json &value = part["text"];
            // A value that is not a string is written out as JSON, so the number 42 becomes "42".
            const QString text = value.is_string() ? QString::fromStdString(value.get<std::string>())
                                                   : QString::fromStdString(value.dump());
            if (!text.trimmed().isEmpty())
                parts.append(text);
        }
    }
    // Without usable parts this is an empty string, which lets parse() skip the segment when it
    // has no HTML either.
    return parts.join(u' ');
}
