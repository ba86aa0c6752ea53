/*
 * Finds the rows of a table segment by reading up to three sources, normalizing each into a clean
 * rectangle and keeping the one with the highest score. The markdown reader is always tried; the
 * table data and the HTML only when present. Caption detection is a separate step that expects the
 * chosen rows, since it compares the plain text with their first row.
 */
#include "app/models/book_editing/book_document_tables.h"

#include "app/models/book_editing/book_document_parser.h"
#include "app/models/segments/segment_model.h"
#include "app/utils/html/html_table_rows.h"
#include "app/utils/text/ecma_regex.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace BookDocumentTables {
namespace {

// Matches "---", ":--:" and even a single "-", but not an empty cell.
bool isDividerCell(const QString &cell)
{
    static const EcmaRegex divider(u"^:?-{1,}:?$"_s);
    return divider.test(cell.trimmed());
}

// Rows weigh far more than columns: 3 rows of 2 cells score 306 and beat 2 rows of 5 cells at 210.
int scoreOf(const Rows &rows)
{
    int cells = 0;
    for (const QStringList &row : rows)
        cells += int(row.size());
    return 100 * int(rows.size()) + cells;
}

} // namespace

// Every stretch of whitespace, line breaks included, becomes one space, so a cell always holds a
// single line.
QString cleanCell(const QString &cell)
{
    QString text = cell.contains(u'<') ? BookDocumentParser::stripMarkup(cell) : cell;
    text.replace(QChar(0x00A0), u' ');
    static const EcmaRegex spaces(u"\\s+"_s, u"g"_s);
    return BookDocumentParser::sanitize(spaces.replace(text, u" ").trimmed());
}

Rows normalize(const Rows &rows)
{
    Rows kept;
    qsizetype width = 0;
    for (const QStringList &row : rows) {
        QStringList cells;
        for (const QString &cell : row)
            cells.append(cleanCell(cell));
        // True for a row without cells as well, so that is dropped too. Dropped rows do not count
        // towards the width.
        if (std::all_of(cells.begin(), cells.end(), [](const QString &cell) { return cell.isEmpty(); }))
            continue;
        width = std::max(width, cells.size());
        kept.append(cells);
    }
    // Padding needs a second pass because the width is known only once all rows are read: {a, b,
    // c}, {"", ""}, {d} becomes two rows of three cells.
    for (QStringList &row : kept) {
        while (row.size() < width)
            row.append(QString());
    }
    return kept;
}

Rows markdownRows(const QString &text)
{
    if (text.trimmed().isEmpty())
        return {};
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed.contains(u'|'))
            lines.append(trimmed);
    }
    // The divider line counts here, so a header with only a divider below it passes and yields one
    // row.
    if (lines.size() < 2)
        return {};
    Rows rows;
    for (QString line : lines) {
        // The outer pipes are removed before splitting, or "| a | b |" would gain an empty cell at
        // each end.
        if (line.startsWith(u'|'))
            line.remove(0, 1);
        if (line.endsWith(u'|'))
            line.chop(1);
        QStringList cells;
        for (const QString &cell : line.split(u'|'))
            cells.append(cleanCell(cell));
        // A row is a divider only when all its cells are, so a "-" among other values stays data.
        if (std::all_of(cells.begin(), cells.end(), isDividerCell))
            continue;
        rows.append(cells);
    }
    return rows;
}

// The candidates are listed by preference: table data, HTML, markdown. Returns no rows when none
// of them yields any.
Rows rowsOf(const Segment &segment)
{
    QList<Rows> candidates;
    if (segment.data() && !segment.data()->isEmpty())
        candidates.append(normalize(*segment.data()));
    if (segment.html() && !segment.html()->trimmed().isEmpty())
        candidates.append(normalize(htmlTableRows(*segment.html())));
    // HTML serves as the markdown source only when the segment has no text at all; an empty text
    // is still used.
    const QString markdown = segment.text() ? *segment.text() : segment.html().value_or(QString());
    candidates.append(normalize(markdownRows(markdown)));
    Rows best;
    int bestScore = 0;
    for (const Rows &rows : candidates) {
        const int score = scoreOf(rows);
        if (!rows.isEmpty() && score > bestScore) { // an equal score keeps the earlier candidate
            best = rows;
            bestScore = score;
        }
    }
    return best;
}

std::optional<QString> captionOf(const QString &plainText, const Rows &rows)
{
    const QString caption = plainText.trimmed();
    if (caption.isEmpty() || rows.isEmpty() || caption.contains(u'|') || caption.contains(u"<table"))
        return std::nullopt;
    const QString header = rows.first().join(u' ').trimmed();
    // Plain text that opens with the header is the table itself read aloud: header {Name, Age}
    // rejects "Name Age Ann 30". A blank header is passed over, since every string starts with an
    // empty one.
    if (!header.isEmpty() && caption.startsWith(header))
        return std::nullopt;
    return caption;
}

} // namespace BookDocumentTables
