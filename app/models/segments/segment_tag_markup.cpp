/*
 * Reads hand-written tag markup line by line into indexed segments. Plain lines collect in a
 * buffer that is flushed as one paragraph at a blank line, a tag line or the end of the text. A
 * tag line hands control to a reader method that consumes its block and returns the next unread
 * line. parseTagLine alone decides what a tag line is, both for detection and for reading, and
 * splitInlineTags cuts a block's text where its tag changes.
 */
#include "app/models/segments/segment_tag_markup.h"

#include "app/models/segments/segment_tag_utils.h"
#include "app/utils/text/content_text.h"

using namespace contentText;

namespace {

constexpr qsizetype kMaxTagLineClose = 80; // position of the first "]" of a tag line's token
constexpr qsizetype kMaxInlineTokenInner = 80; // characters between the brackets of an inline token

struct ParsedTagLine {
    QString tag;
    bool isClosing = false;
    QString rest;
};

// A stretch of a block's text with the tag in force over it; each one that is not blank becomes a
// segment.
struct TaggedPiece {
    QString tag;
    QString text;
};

// "[B] bold words" is formatting inside a text line, "[!QUOTE] ..." is a block tag.
bool isInlineFormattingToken(const ParsedSegmentTagToken &token)
{
    return !token.hasBang && SegmentTagUtils::isInlineFormattingTag(token.name);
}

// One leading quote mark, plain or as an entity, is ignored. For "> [!TIP] Drink water" the first
// "]" is at position 5 of what remains, so the token is "[!TIP]" and the rest is "Drink water".
std::optional<ParsedTagLine> parseTagLine(const QString &line)
{
    QString s = trimmedStart(SegmentTagUtils::stripInvisible(line));
    if (s.startsWith(u'>'))
        s = trimmedStart(s.mid(1));
    else if (s.startsWith(u"&gt;"))
        s = trimmedStart(s.mid(4));
    if (!s.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = s.indexOf(u']');
    if (close < 0 || close > kMaxTagLineClose)
        return std::nullopt;
    const auto token = SegmentTagUtils::parseBracketTagToken(s.left(close + 1));
    if (!token || isInlineFormattingToken(*token))
        return std::nullopt;
    return ParsedTagLine {token->name, token->isClosing, trimmedStart(s.mid(close + 1))};
}

// With line tag TIP, "Drink [!NOTE] slowly [/NOTE] daily" gives TIP "Drink", NOTE "slowly" and TIP
// "daily".
QList<TaggedPiece> splitInlineTags(const QString &lineTag, const QString &content)
{
    QList<TaggedPiece> pieces;
    if (content.isEmpty())
        return pieces;
    QString current = lineTag;
    // Start of the text not yet put in a piece, whereas from is where the search for the next "["
    // resumes. They part when a bracket stays in the text.
    qsizetype cursor = 0;
    qsizetype from = 0;
    bool bracketed = false; // any "[...]" of 1 to 80 characters, token or not
    while (true) {
        const qsizetype open = content.indexOf(u'[', from);
        if (open < 0)
            break;
        qsizetype end = open + 1;
        while (end < content.size() && content[end] != u']' && content[end] != u'\n')
            ++end;
        const qsizetype inner = end - open - 1;
        if (end >= content.size() || content[end] != u']' || inner < 1 || inner > kMaxInlineTokenInner) {
            // Resume just after this "[", not at end, so that a later token is still found when a
            // stray "[" stands too far before the next "]".
            from = open + 1;
            continue;
        }
        from = end + 1;
        bracketed = true;
        const auto token = SegmentTagUtils::parseBracketTagToken(content.mid(open, end - open + 1));
        if (!token || isInlineFormattingToken(*token))
            continue; // stays part of the text
        const QString before = trimmed(content.mid(cursor, open - cursor));
        if (!before.isEmpty())
            pieces += TaggedPiece {current, before};
        // The closing name is not compared with the open tag, and tags do not nest: any closing
        // token returns to the line's tag.
        current = token->isClosing ? lineTag : token->name;
        cursor = end + 1;
    }
    if (!bracketed)
        return {TaggedPiece {lineTag, content}}; // nothing to split: the content as written, trailing spaces too
    const QString tail = trimmed(content.mid(cursor));
    if (!tail.isEmpty())
        pieces += TaggedPiece {current, tail};
    return pieces;
}

QString escapeHtml(QString text)
{
    // The ampersand goes first; otherwise the "&" of a freshly written "&lt;" would be escaped a
    // second time.
    return text.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
}

QString buildListHtml(const QStringList &items)
{
    QString html = QStringLiteral("<ol>");
    for (const QString &item : items)
        html += QStringLiteral("<li>") + escapeHtml(item) + QStringLiteral("</li>");
    return html + QStringLiteral("</ol>");
}

// Good for one read() only, since the segments and the index counter are not reset.
class MarkupReader {
public:
    explicit MarkupReader(const QString &text)
    {
        QString normalized = text;
        // Pairs are replaced before lone "\r"; in the other order each "\r\n" would become two
        // breaks, and the blank line between them would split paragraphs.
        normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
        m_lines = normalized.split(u'\n');
    }

    QList<Segment> read()
    {
        qsizetype i = 0;
        while (i < m_lines.size()) {
            const QString &line = m_lines[i];
            if (isBlank(line)) {
                flush();
                ++i;
                continue;
            }
            const std::optional<ParsedTagLine> tagLine = parseTagLine(line);
            if (!tagLine) {
                m_buffer += trimmed(line);
                ++i;
                continue;
            }
            // The paragraph before the tag line must be added first to get the lower index.
            flush();
            if (tagLine->isClosing) {
                ++i;
            } else if (tagLine->tag == u"DIVIDER") {
                add(QStringLiteral("divider [!DIVIDER]"), {}); // the rest of the line is not shown
                ++i;
            } else if (tagLine->tag == u"LIST_STEPS") {
                i = readSteps(i, tagLine->rest);
            } else {
                i = readTagged(i, *tagLine);
            }
        }
        // Without this, a paragraph not followed by a blank line would be lost.
        flush();
        return m_segments;
    }

private:
    void add(const QString &type, SegmentFields fields)
    {
        // Overwrites any type and index in the given fields, so numbering stays consecutive
        // whichever method adds the segment.
        fields.type = type;
        fields.index = m_nextIndex++;
        m_segments += Segment(std::move(fields));
    }

    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        const QString text = trimmed(m_buffer.join(u' '));
        m_buffer.clear();
        if (!text.isEmpty())
            add(QStringLiteral("paragraph"), {.text = text});
    }

    // Steps run to the next tag line; blank lines between them do not end the list.
    qsizetype readSteps(qsizetype i, const QString &rest)
    {
        QStringList items;
        if (!isBlank(rest))
            items += rest; // as the tag line gives it: leading spaces gone, trailing ones kept
        qsizetype next = i + 1;
        // A closing tag line ends the list too, while a line starting with a formatting token such
        // as "[B]" is kept as a step. The line that stops the loop is left for read().
        for (; next < m_lines.size() && !parseTagLine(m_lines[next]); ++next) {
            if (!isBlank(m_lines[next]))
                items += trimmed(m_lines[next]);
        }
        // A steps tag with no steps adds no segment and uses up no index.
        if (!items.isEmpty())
            add(QStringLiteral("paragraph [!LIST_STEPS]"), {.html = buildListHtml(items)});
        return next;
    }

    // A tag with its text on the same line, or on the lines that follow up to a blank line or tag line.
    qsizetype readTagged(qsizetype i, const ParsedTagLine &tagLine)
    {
        QString content = tagLine.rest;
        qsizetype next = i + 1;
        if (isBlank(content)) {
            QStringList gathered;
            qsizetype k = i + 1;
            while (k < m_lines.size()) {
                if (isBlank(m_lines[k])) {
                    // Blank lines before the first text are skipped; the first one after it ends
                    // the block. So "[!TIP]", "", "Drink", "water", "" gives a single TIP text,
                    // "Drink water".
                    if (!gathered.isEmpty())
                        break;
                    ++k;
                    continue;
                }
                if (parseTagLine(m_lines[k]))
                    break;
                gathered += trimmed(m_lines[k]);
                ++k;
            }
            if (!gathered.isEmpty()) {
                // Joined before splitting, so a tag switched on one line stays in force on the
                // following lines.
                content = gathered.join(u' ');
                // Moves on only when text was found. Otherwise reading resumes right after the tag
                // line, and the empty content yields no segment.
                next = k;
            }
        }
        for (const TaggedPiece &piece : splitInlineTags(tagLine.tag, content)) {
            if (isBlank(piece.text))
                continue;
            // Also applies to a TITLE token inside another block, which turns the text after it
            // into a heading.
            if (piece.tag == u"TITLE")
                add(QStringLiteral("heading [!TITLE]"), {.text = piece.text, .level = 1});
            else
                add(QStringLiteral("paragraph [!%1]").arg(piece.tag), {.text = piece.text});
        }
        return next;
    }

    QStringList m_lines;
    QStringList m_buffer;
    QList<Segment> m_segments;
    qint64 m_nextIndex = 0;
};

} // namespace

bool SegmentTagMarkup::looksLikeTagMarkup(const QString &text)
{
    for (const QString &line : text.split(u'\n')) {
        // A lone closing line counts as well, although parse() makes no segment of it; such a text
        // is then reported as markup without segments.
        if (parseTagLine(line))
            return true;
    }
    return false;
}

QList<Segment> SegmentTagMarkup::parse(const QString &text)
{
    return MarkupReader(text).read();
}
