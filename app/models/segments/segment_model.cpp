/*
 * Reads a content block from JSON whose member names and kinds vary, and answers what the block is
 * and shows. fromJson() gathers everything into SegmentFields through the helpers above it, which
 * either give none for an unusable value or refuse it, and wraps the result in a Segment. The
 * queries work from those fields on each call: the kind comes from baseType() together with the
 * tags, and the text from fullText(). An edit goes through copyWith(), which leaves the original
 * block as it was.
 */
#include "app/models/segments/segment_model.h"

#include "app/models/segments/segment_media_path.h"
#include "app/models/segments/segment_tag_utils.h"
#include "app/models/segments/segment_value_reader.h"
#include "app/utils/html/html_fragment_text.h"

#include <initializer_list>

using namespace contentText;

namespace {

const ordered_json &firstPresent(const ordered_json &object, const char *key, const char *fallbackKey)
{
    // Only null or a missing member leads to the fallback: "underline": false wins over
    // "underlined": true.
    const ordered_json &value = member(object, key);
    return value.is_null() ? member(object, fallbackKey) : value;
}

// A callout or role written as the whole type ("warning", "кеңес") makes a paragraph carrying that tag.
QString typeFrom(const ordered_json &object)
{
    QString type = trimmed(segmentValue::text(object, "type").value_or(QString()));
    if (type.isEmpty())
        type = QStringLiteral("unknown");
    if (!type.contains(u'[')) {
        const QString name = SegmentTagUtils::normalizeTagToken(type);
        // Names that are also base types are left alone, so "divider" stays a divider block and
        // does not become a tagged paragraph.
        if (SegmentTagUtils::isKnownTag(name) && !Segment::baseTypeNames().contains(name))
            type = QStringLiteral("paragraph [!%1]").arg(name);
    }
    // Explicit tags are added last so that they join the type as rewritten above.
    return SegmentTagUtils::appendTagsToType(type, SegmentTagUtils::collectExplicitTagsFromJson(object));
}

// Sizes may come as numbers or as numeric text; any other kind counts as not given and is no
// error.
std::optional<double> realFrom(const ordered_json &value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string())
        return parseReal(string(value));
    return std::nullopt;
}

std::optional<QString> firstNonBlankText(const ordered_json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const ordered_json &value = member(object, key);
        if (value.is_string() && !isBlank(string(value)))
            return trimmed(string(value));
    }
    return std::nullopt;
}

std::optional<QList<QStringList>> tableFrom(const ordered_json &object)
{
    const ordered_json &value = member(object, "data");
    // A missing table is fine, but a value of another kind is refused, as is a row that is not a
    // list. Cells of any kind become text, and rows keep their own lengths.
    if (value.is_null())
        return std::nullopt;
    if (!value.is_array())
        segmentValue::refuse("data", "a list of rows", value);
    QList<QStringList> rows;
    for (const ordered_json &row : value) {
        if (!row.is_array())
            segmentValue::refuse("data", "a list of rows", row);
        QStringList cells;
        for (const ordered_json &cell : row)
            cells += textForm(cell);
        rows += cells;
    }
    return rows;
}

std::optional<QList<Sentence>> sentencesFrom(const ordered_json &object)
{
    const ordered_json &value = member(object, "sentences");
    // Unlike "data", a value that is not a list is ignored here; only a wrong element inside a
    // list is refused.
    if (!value.is_array())
        return std::nullopt;
    QList<Sentence> sentences;
    for (const ordered_json &element : value) {
        if (!element.is_object())
            segmentValue::refuse("sentences", "a list of objects", element);
        sentences += Sentence::fromJson(element);
    }
    return sentences;
}

// A class given beside the style fills in the style's class but never replaces one the style has.
std::optional<SegmentStyle> styleFrom(const ordered_json &object)
{
    std::optional<SegmentStyle> style;
    const ordered_json &value = member(object, "style");
    if (!value.is_null())
        style = SegmentStyle::fromJson(value);
    const std::optional<QString> cssClass = segmentValue::text(object, "class");
    if (cssClass && !cssClass->isEmpty()) {
        // Without a style an empty one is made to hold the class, so "class": "lead" alone still
        // gives a style.
        const SegmentStyle base = style.value_or(SegmentStyle {});
        if (!base.cssClass)
            style = base.copyWith(*cssClass);
    }
    return style;
}

std::optional<BookCardData> bookFrom(const ordered_json &object)
{
    std::optional<BookCardData> card;
    const ordered_json &book = member(object, "book");
    if (book.is_object()) {
        card = BookCardData::fromJson(book);
    } else {
        // Without a "book" object the card's members may lie directly on the segment, and one of
        // these keys is enough to read the whole segment as a card.
        for (const char *key :
            {"bookId", "book_id", "bookTitle", "book_title", "bookThumbnailUrl", "book_thumbnail_url"}) {
            if (object.contains(key)) {
                card = BookCardData::fromJson(object);
                break;
            }
        }
    }
    // A key can be present and hold null, so a card may come out empty; it then counts as no card.
    if (card && card->isEmpty())
        return std::nullopt;
    return card;
}

bool isUnderlinedFrom(const ordered_json &object)
{
    const ordered_json &value = firstPresent(object, "underline", "underlined");
    if (value.is_boolean())
        return value.get<bool>();
    // Text in any letter case is accepted, so "True" underlines and "yes" does not.
    return !value.is_null() && textForm(value).toLower() == u"true";
}

std::optional<QString> textFormOf(const ordered_json &value)
{
    return value.is_null() ? std::nullopt : std::optional<QString>(textForm(value));
}

// None becomes JSON null, which the path search passes over.
ordered_json jsonText(const std::optional<QString> &text)
{
    return text ? ordered_json(text->toStdString()) : ordered_json();
}

} // namespace

Segment::Segment(SegmentFields fields)
    : m_fields(std::move(fields))
{
}

Segment Segment::fromJson(const ordered_json &object)
{
    if (!object.is_object())
        throw SegmentFormatError(
            QStringLiteral("a segment must be an object, not %1").arg(segmentValue::kindName(object)));
    SegmentFields f;
    f.type = typeFrom(object);
    // A missing index is stored as -1, which tells it apart from a real first position 0.
    f.index = segmentValue::integer(object, "index").value_or(-1);
    f.text = segmentValue::text(object, "text");
    f.html = segmentValue::text(object, "html");
    // The order is the priority: a usable "url" wins over "thumbnailUrl". Missing members go in as
    // null and are skipped, and a member may itself be a list or an object holding the path.
    static const char *const mediaKeys[] = {"url", "path", "src", "imageUrl", "image_url", "imagePath", "image_path",
        "image", "mediaUrl", "media_url", "fileUrl", "file_url", "coverImageUrl", "cover_image_url", "thumbnailUrl",
        "thumbnail_url", "source", "data", "media", "file"};
    std::vector<ordered_json> media;
    for (const char *key : mediaKeys)
        media.push_back(member(object, key));
    f.url = SegmentMediaPath::firstNonEmpty(media);
    // Unlike the url, this is the trimmed text as written: it is neither cleaned nor checked to be
    // a media path, and only strings count.
    f.source = firstNonBlankText(object, {"source", "src", "path", "mediaPath", "media_path", "videoUrl", "video_url"});
    f.style = styleFrom(object);
    f.width = realFrom(member(object, "width"));
    f.height = realFrom(member(object, "height"));
    f.displayWidth = realFrom(member(object, "display_width"));
    f.displayHeight = realFrom(member(object, "display_height"));
    f.data = tableFrom(object);
    const ordered_json &parts = member(object, "parts");
    // A missing list is allowed but another kind is refused. The elements are kept as raw JSON
    // without being checked.
    if (!parts.is_null() && !parts.is_array())
        segmentValue::refuse("parts", "a list", parts);
    if (parts.is_array())
        f.parts = parts;
    f.level = segmentValue::integer(object, "level");
    f.sentences = sentencesFrom(object);
    const ordered_json &editedText = firstPresent(object, "edited_text", "editedText");
    // Edited text must be a string, anything else is ignored; the editor and the time below are
    // turned into text whatever their kind.
    if (editedText.is_string())
        f.editedText = string(editedText);
    f.editedBy = textFormOf(firstPresent(object, "edited_by", "editedBy"));
    f.editedAt = textFormOf(firstPresent(object, "edited_at", "editedAt"));
    f.isUnderlined = isUnderlinedFrom(object);
    f.book = bookFrom(object);
    return Segment(std::move(f));
}

// Words that name a kind of block. They are in upper case because they are compared with
// normalised tag names. A word missing here that is also a known tag would be turned into a tagged
// paragraph by typeFrom() and reported by specialTags(). The spelling "PHARAGRAPH" is accepted as
// input too.
const QStringList &Segment::baseTypeNames()
{
    static const QStringList names {QStringLiteral("PARAGRAPH"), QStringLiteral("PHARAGRAPH"),
        QStringLiteral("SENTENCE"), QStringLiteral("HEADING"), QStringLiteral("IMAGE"), QStringLiteral("IMG"),
        QStringLiteral("VIDEO"), QStringLiteral("TABLE"), QStringLiteral("DIVIDER"), QStringLiteral("BOOK_CARD"),
        QStringLiteral("BOOKCARD"), QStringLiteral("BOOK"), QStringLiteral("UNKNOWN"), QStringLiteral("TEXT")};
    return names;
}

std::optional<QString> Segment::firstNonEmptyMedia(const std::vector<ordered_json> &candidates)
{
    return SegmentMediaPath::firstNonEmpty(candidates);
}

// A change that is not set keeps the old value, so a copy can replace a text with an empty one but
// cannot return it to none. Fields not handled here, such as the type and the sentences, carry
// over.
Segment Segment::copyWith(const SegmentChanges &changes) const
{
    SegmentFields f = m_fields;
    if (changes.text)
        f.text = changes.text;
    if (changes.html)
        f.html = changes.html;
    if (changes.url)
        f.url = changes.url;
    if (changes.editedText)
        f.editedText = changes.editedText;
    if (changes.editedBy)
        f.editedBy = changes.editedBy;
    if (changes.editedAt)
        f.editedAt = changes.editedAt;
    if (changes.isUnderlined)
        f.isUnderlined = *changes.isUnderlined;
    return Segment(std::move(f));
}

QString Segment::baseType() const
{
    const QString &type = m_fields.type;
    // The tags are cut off first: "IMAGE [!NOTE]" leaves "IMAGE", returned below as "image".
    const QString head = trimmed(type.left(type.indexOf(u'[') < 0 ? type.size() : type.indexOf(u'[')));
    // A type that starts with a bracket has no word before it, so the whole type is returned and
    // matches no kind of block.
    if (head.isEmpty())
        return type.toLower();
    const QString lower = head.toLower();
    // Comparing only the start also accepts longer forms such as "paragraph-lead". Other types are
    // cut at the first space, so "video clip" gives "video".
    if (lower.startsWith(u"pharagraph"))
        return QStringLiteral("pharagraph");
    if (lower.startsWith(u"paragraph"))
        return QStringLiteral("paragraph");
    const qsizetype space = lower.indexOf(u' ');
    return space < 0 ? lower : lower.left(space);
}

bool Segment::isParagraph() const
{
    const QString base = baseType();
    return base == u"paragraph" || base == u"pharagraph";
}

bool Segment::isImage() const
{
    const QString base = baseType();
    if (base == u"image" || base == u"img")
        return true;
    // The type alone makes an image even without a path, but a block that is merely tagged needs
    // one; otherwise a tagged paragraph with no picture would stop showing as text.
    if (!hasTag(QStringLiteral("IMG")))
        return false;
    const std::optional<QString> path = imagePath();
    return path && !isBlank(*path);
}

bool Segment::isVideo() const
{
    return baseType() == u"video";
}

bool Segment::isTable() const
{
    return baseType() == u"table";
}

bool Segment::isDivider() const
{
    if (baseType() == u"divider" || hasTag(QStringLiteral("DIVIDER")))
        return true;
    // A block whose whole text is a Markdown rule counts too. Since fullText() prefers the edit,
    // editing a paragraph to "---" makes it a divider.
    const QString text = trimmed(fullText());
    return text == u"---" || text == u"***" || text == u"___";
}

// The type or the tag decides; card data in the fields alone does not make a block a card.
bool Segment::isBookCard() const
{
    const QString base = baseType();
    return base == u"book_card" || base == u"bookcard" || base == u"book" || hasTag(QStringLiteral("BOOK"));
}

bool Segment::hasEditedText() const
{
    // An empty edit counts as no edit, so fullText() goes back to the original content.
    return m_fields.editedText && !m_fields.editedText->isEmpty();
}

// The edit comes first, then the sentences of a paragraph, then the HTML and last the plain text.
QString Segment::fullText() const
{
    if (hasEditedText())
        return *m_fields.editedText;
    if (isParagraph() && m_fields.sentences && !m_fields.sentences->isEmpty()) {
        QStringList contents;
        for (const Sentence &sentence : *m_fields.sentences)
            contents += sentence.html.value_or(sentence.text);
        return contents.join(u' ');
    }
    if (m_fields.html)
        return *m_fields.html;
    return m_fields.text.value_or(QString());
}

std::optional<QString> Segment::imagePath() const
{
    // The fields are searched again because copyWith() can set a url that was never checked. Text
    // and HTML come last, so a path merely mentioned in the content is used only when url and
    // source give none.
    return SegmentMediaPath::firstNonEmpty(
        {jsonText(m_fields.url), jsonText(m_fields.source), jsonText(m_fields.text), jsonText(m_fields.html)});
}

// Gathers each tag once, in the order type, content, base type. It must not call hasTag() or the
// kind checks that use it, since hasTag() calls this method and the two would never end.
QStringList Segment::specialTags() const
{
    QStringList tags;
    auto add = [&tags](const QString &name) {
        if (!name.isEmpty() && !tags.contains(name))
            tags += name;
    };
    for (const ParsedSegmentTagToken &token : SegmentTagUtils::extractBracketTagTokens(m_fields.type)) {
        if (!token.isClosing)
            add(token.name);
    }

    QStringList candidates;
    if (m_fields.text && !isBlank(*m_fields.text))
        candidates += *m_fields.text;
    if (m_fields.html && !isBlank(*m_fields.html))
        candidates += *m_fields.html;
    // Tags count only at the start of the content, so the first sentence is the only one that can
    // carry them.
    if (m_fields.sentences && !m_fields.sentences->isEmpty()) {
        const Sentence &first = m_fields.sentences->first();
        candidates += first.text;
        if (first.html)
            candidates += *first.html;
    }
    for (const QString &candidate : candidates) {
        // Markup is reduced to its text first, because in "<p>[!NOTE] ..." the tag would otherwise
        // not stand at the start.
        const QString content = candidate.contains(u'<') ? htmlFragmentText(candidate) : candidate;
        for (const QString &name : SegmentTagUtils::extractLeadingMetadataTags(content))
            add(name);
        // Without a bang only callout names count: "[1] Intro" must not become a tag.
        for (const QString &name :
            SegmentTagUtils::extractLeadingMetadataTags(content, SegmentTagUtils::BangRule::Optional)) {
            if (SegmentTagUtils::isCalloutTag(name))
                add(name);
        }
    }

    // typeFrom() rewrites a callout word only when the type has no bracket. A type such as
    // "warning [!NOTE]" keeps its first word, which is added as a tag here.
    const QString base = SegmentTagUtils::normalizeTagToken(baseType());
    if (SegmentTagUtils::isKnownTag(base) && !baseTypeNames().contains(base))
        add(base);
    return tags;
}

bool Segment::hasTag(const QString &name) const
{
    // The name is normalised like the collected ones, so both sides compare in the same form, and
    // a name that normalises to nothing matches no block. The tags are read afresh on each call,
    // so a caller testing several names does better to keep one specialTags() result.
    const QString canonical = SegmentTagUtils::normalizeTagToken(name);
    return !canonical.isEmpty() && specialTags().contains(canonical);
}
