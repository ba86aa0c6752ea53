/*
 * Recovers table rows from whatever form a segment carries them in: ready data, HTML, or markdown
 * whose line breaks may be lost. resolveRows reads all three sources, passes each through
 * normalizeRows and returns the candidate that scoreRows rates highest. The markdown reader falls
 * back to recoverFlattenedRowsFromCells, which cuts one long list of cells into rows after
 * inferColumnCountFromCells has found the width. An empty result means that no table was found.
 */
#include "app/models/segments/table_rows.h"

#include "app/models/segments/segment_model.h"
#include "app/utils/html/html_table_rows.h"
#include "app/utils/text/content_text.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using Rows = TableRows::Rows;

constexpr int kEmptyRowsScore = -100000;

// Lets isDividerCell accept dashes written with gaps, such as ": - - :".
QString withoutSpaces(const QString &text)
{
    QString compact;
    compact.reserve(text.size());
    for (const QChar c : text) {
        if (!contentText::isPatternSpace(c))
            compact += c;
    }
    return compact;
}

bool hasFilledCell(const QStringList &row)
{
    return std::any_of(row.cbegin(), row.cend(), [](const QString &cell) { return !contentText::isBlank(cell); });
}

bool allDividerCells(const QStringList &row)
{
    return std::all_of(row.cbegin(), row.cend(), &TableRows::isDividerCell);
}

QStringList sanitizedCells(const QStringList &cells)
{
    QStringList sanitized;
    sanitized.reserve(cells.size());
    for (const QString &cell : cells)
        sanitized += TableRows::sanitizeCell(cell);
    return sanitized;
}

// The bars around a flattened table leave an empty first and last part.
void dropEmptyEnds(QStringList &cells)
{
    if (!cells.isEmpty() && cells.front().isEmpty())
        cells.removeFirst();
    if (!cells.isEmpty() && cells.back().isEmpty())
        cells.removeLast();
}

qsizetype longestRow(const Rows &rows)
{
    qsizetype longest = 0;
    for (const QStringList &row : rows)
        longest = std::max(longest, row.size());
    return longest;
}

} // namespace

QString TableRows::sanitizeCell(const QString &cell)
{
    return contentText::trimmed(contentText::collapseSpaces(cell));
}

// True for dashes with an optional colon at either end: "-", ":--" and ":-:" pass. An empty cell,
// ":" and "::" have no dash left between the ends and fail.
bool TableRows::isDividerCell(const QString &cell)
{
    const QString compact = withoutSpaces(cell);
    qsizetype begin = 0;
    qsizetype end = compact.size();
    if (begin < end && compact[begin] == u':')
        ++begin;
    if (end > begin && compact[end - 1] == u':')
        --end;
    if (end <= begin)
        return false;
    return std::all_of(compact.cbegin() + begin, compact.cbegin() + end, [](QChar c) { return c == u'-'; });
}

// Rates how much rows look like a real table. Two rows of two filled cells give 60 + 24 + 180 + 80
// + 4 = 348; the same four cells in one row give 30 + 48 + 80 + 4 = 162. Leftover divider cells
// and bars inside cells cost points, as they hint at a table that was not split properly.
int TableRows::scoreRows(const Rows &rows)
{
    if (rows.isEmpty())
        return kEmptyRowsScore;
    const qsizetype longest = longestRow(rows);
    int score = int(30 * rows.size() + 12 * longest);
    if (rows.size() >= 2)
        score += 180;
    if (longest >= 2)
        score += 80;
    for (const QStringList &row : rows) {
        for (const QString &cell : row) {
            if (!contentText::isBlank(cell))
                score += 1;
            if (isDividerCell(cell))
                score -= 70;
            if (cell.contains(u'|'))
                score -= 25;
        }
    }
    return score;
}

Rows TableRows::parseHtmlTable(const QString &html)
{
    Rows rows;
    for (const QStringList &row : htmlTableRows(html))
        rows += sanitizedCells(row);
    return rows;
}

// Lines without a bar are ignored, so text around the table does no harm. Rows may differ in
// length here; normalizeRows evens them out.
Rows TableRows::parseMarkdownTable(const QString &text)
{
    const QString whole = contentText::trimmed(text);
    if (whole.isEmpty())
        return {};
    QStringList lines;
    for (const QString &line : text.split(u'\n')) {
        const QString trimmed = contentText::trimmed(line);
        if (!trimmed.isEmpty() && trimmed.contains(u'|'))
            lines += trimmed;
    }
    if (lines.size() < 2) {
        // Fewer than two lines with bars: a table whose line breaks were lost, or no table.
        QStringList cells = sanitizedCells(whole.split(u'|'));
        dropEmptyEnds(cells);
        return recoverFlattenedRowsFromCells(cells);
    }
    Rows rows;
    for (QString line : lines) {
        // One bar goes from each end, so an empty first cell survives: "|| x |" gives an empty
        // cell and "x".
        if (line.startsWith(u'|'))
            line.remove(0, 1);
        if (line.endsWith(u'|'))
            line.chop(1);
        const QStringList row = sanitizedCells(line.split(u'|'));
        // The alignment row, wherever it stands.
        if (!allDividerCells(row))
            rows += row;
    }
    return rows;
}

// Traced for "| a | b | |---|---| | c | d |": the cells are a, b, empty, two dividers, empty, c,
// d. The dividers give two columns, the four filled cells divide evenly, and the rows are a, b and
// c, d.
Rows TableRows::recoverFlattenedRowsFromCells(const QStringList &input)
{
    if (input.isEmpty())
        return {};
    QStringList cells = sanitizedCells(input);
    dropEmptyEnds(cells);
    const int columns = inferColumnCountFromCells(cells);
    // One column or none cannot be told apart from plain text, so it counts as no table.
    if (columns <= 1)
        return {};
    QStringList content;
    for (const QString &cell : cells) {
        if (!isDividerCell(cell))
            content += cell;
    }
    if (content.isEmpty())
        return {};
    QStringList filled;
    for (const QString &cell : content) {
        if (!contentText::isBlank(cell))
            filled += cell;
    }
    // The empty cells between flattened rows go when the filled ones make whole rows; otherwise they hold places.
    const QStringList &chunked = filled.size() % columns == 0 ? filled : content;
    // Also ends the case where all cells are blank: zero filled cells divide evenly, so the empty
    // list was chosen.
    if (chunked.size() < columns)
        return {};
    Rows rows;
    for (qsizetype start = 0; start < chunked.size(); start += columns) {
        QStringList row = chunked.mid(start, columns);
        // The last piece can be short and is filled up to the full width.
        while (row.size() < columns)
            row += QString();
        if (!allDividerCells(row))
            rows += row;
    }
    return rows;
}

int TableRows::inferColumnCountFromCells(const QStringList &cells)
{
    int best = 0;
    int run = 0;
    for (const QString &cell : cells) {
        const QString compact = withoutSpaces(cell);
        // A blank cell neither lengthens nor ends a run of dividers.
        if (compact.isEmpty())
            continue;
        if (isDividerCell(compact)) {
            best = std::max(best, ++run);
        } else {
            run = 0;
        }
    }
    // The alignment row of a flattened table tells the number of columns.
    if (best >= 2)
        return best;
    // Otherwise the empty cell left between two flattened rows ends the first row.
    const auto firstEmpty = std::find_if(
        cells.cbegin(), cells.cend(), [](const QString &cell) { return contentText::trimmed(cell).isEmpty(); });
    // The index equals the number of cells in front of the empty one: a, b, empty, c gives 2.
    const qsizetype position = firstEmpty - cells.cbegin();
    if (firstEmpty != cells.cend() && position > 1)
        return int(position);
    return best;
}

// The result is either empty or a rectangle: every row has the same length and at least one filled
// cell. Unpacking comes before the flattened check, so a cell that unpacks to a single row can
// still be cut into several.
Rows TableRows::normalizeRows(const Rows &input)
{
    Rows rows;
    for (const QStringList &row : input) {
        if (hasFilledCell(row))
            rows += row;
    }
    if (rows.isEmpty())
        return {};
    // A whole markdown table packed into one cell.
    if (rows.size() == 1 && rows.front().size() == 1 && rows.front().front().contains(u'|')) {
        const Rows unpacked = parseMarkdownTable(rows.front().front());
        // A failed recovery leaves the rows as they were, so a genuine one-row table is kept.
        if (!unpacked.isEmpty())
            rows = unpacked;
    }
    // A flattened table given as one long row.
    if (rows.size() == 1 && rows.front().size() > 1) {
        const Rows recovered = recoverFlattenedRowsFromCells(rows.front());
        if (!recovered.isEmpty())
            rows = recovered;
    }
    Rows sanitized;
    for (const QStringList &row : rows) {
        const QStringList cells = sanitizedCells(row);
        if (hasFilledCell(cells))
            sanitized += cells;
    }
    if (sanitized.isEmpty())
        return {};
    const qsizetype longest = longestRow(sanitized);
    // Short rows get empty cells at the end, so callers can index every row up to the same width.
    for (QStringList &row : sanitized) {
        while (row.size() < longest)
            row += QString();
    }
    return sanitized;
}

Rows TableRows::resolveRows(const Segment &segment)
{
    // Html serves as markdown only when the segment has no text at all; a text that is set but
    // empty still counts as the source.
    const QString markdownSource = segment.text().value_or(segment.html().value_or(QString()));
    QList<Rows> candidates;
    for (const Rows &candidate : {normalizeRows(segment.data().value_or(Rows {})),
             normalizeRows(parseHtmlTable(segment.html().value_or(QString()))),
             normalizeRows(parseMarkdownTable(markdownSource))}) {
        if (!candidate.isEmpty())
            candidates += candidate;
    }
    // Guards the front() below, and empty candidates were left out above, so each one compared has
    // at least one row.
    if (candidates.isEmpty())
        return {};
    // Stable: on equal scores the earlier field (data, then html, then text) wins.
    std::stable_sort(
        candidates.begin(), candidates.end(), [](const Rows &a, const Rows &b) { return scoreRows(a) > scoreRows(b); });
    return candidates.front();
}
