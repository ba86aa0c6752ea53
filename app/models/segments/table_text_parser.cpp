/*
 * Turns text that holds a table into a caption and rows of equal length. parse unifies line
 * breaks, cleans each line, drops the blank ones and picks the pipe or the tab reader. Both
 * readers treat the lines before the first table line as leading text, gather raw rows, and end in
 * finalizeParsedRows, which builds the caption and evens out the row lengths. Nothing is kept
 * between calls, and input without a table yields no rows instead of an error.
 */
#include "app/models/segments/table_text_parser.h"

#include "app/models/segments/table_rows.h"
#include "app/utils/text/content_text.h"

#include <QHash>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

QStringList splitTabRow(const QString &line)
{
    QStringList cells;
    for (const QString &cell : line.split(u'\t'))
        cells += TableRows::sanitizeCell(cell);
    return cells;
}

// A row of bars, colons, hyphens and spaces only: the markdown alignment row.
bool isDividerLine(const QString &row)
{
    const QString trimmed = contentText::trimmed(row);
    // The hyphen is required because all_of also holds for bars and spaces alone: "| |" must stay
    // a row with one empty cell, while "|:--|---|" is dropped.
    return trimmed.contains(u'-') && std::all_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) {
        return c == u'|' || c == u':' || c == u'-' || contentText::isPatternSpace(c);
    });
}

} // namespace

ParsedTable TableTextParser::parse(const QString &text)
{
    if (contentText::trimmed(text).isEmpty())
        return {};
    QString unified = text;
    // CRLF is replaced first so that it becomes one break; replacing the lone carriage return
    // first would make two.
    unified.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    QStringList lines;
    for (const QString &line : unified.split(u'\n')) {
        const QString normalized = normalizeTableLine(line);
        if (!normalized.isEmpty())
            lines += normalized;
    }
    if (lines.isEmpty())
        return {};
    const auto has = [&lines](QChar c) {
        return std::any_of(lines.cbegin(), lines.cend(), [c](const QString &line) { return line.contains(c); });
    };
    // Bars win over tabs, so text with both is read as a pipe table. Text with neither also goes
    // to the pipe reader, where every line stays leading text and the result is a caption without
    // rows.
    if (has(u'|') || !has(u'\t'))
        return parsePipeTable(lines);
    return parseTabTable(lines);
}

QString TableTextParser::normalizeTableLine(const QString &line)
{
    QString normalized = line;
    for (const QChar bar : {QChar(0x2502), QChar(0x2223), QChar(0x00A6)})
        normalized.replace(bar, u'|');
    return contentText::trimmed(normalized);
}

QStringList TableTextParser::splitTableRowPreserveEmpty(const QString &row)
{
    QStringList parts = row.split(u'|');
    // At most one blank part is removed at each end, which keeps real empty cells: "| a || b |"
    // splits into five parts and gives "a", "", "b".
    if (!parts.isEmpty() && contentText::isBlank(parts.front()))
        parts.removeFirst();
    if (!parts.isEmpty() && contentText::isBlank(parts.back()))
        parts.removeLast();
    QStringList cells;
    for (const QString &part : parts)
        cells += TableRows::sanitizeCell(part);
    return cells;
}

ParsedTable TableTextParser::parsePipeTable(const QStringList &lines)
{
    QStringList leading;
    QStringList closed;
    QString current;
    bool started = false;
    for (const QString &line : lines) {
        if (!started) {
            if (!line.contains(u'|')) {
                leading += line;
            } else {
                current = line;
                started = true;
            }
            continue;
        }
        // A new row needs a leading bar and something besides bars. Any other line is glued to the
        // open row, so "| a | long" followed by "text |" becomes "| a | long text |".
        const bool opensRow = line.startsWith(u'|') && !contentText::trimmed(QString(line).remove(u'|')).isEmpty();
        if (opensRow) {
            if (!current.isEmpty())
                closed += current;
            current = line;
        } else {
            // A cell whose text wrapped onto the next line.
            current += u' ' + line;
        }
    }
    // A row is closed only when the next one opens, so the last row is still pending here.
    if (!current.isEmpty())
        closed += current;

    QList<QStringList> rows;
    for (const QString &row : closed) {
        // Divider rows go before the lengths are counted, so they have no say in the column count.
        if (isDividerLine(row))
            continue;
        const QStringList cells = splitTableRowPreserveEmpty(row);
        if (!cells.isEmpty())
            rows += cells;
    }
    return finalizeParsedRows(leading, rows);
}

ParsedTable TableTextParser::parseTabTable(const QStringList &lines)
{
    QStringList leading;
    QList<QStringList> rows;
    bool started = false;
    for (const QString &line : lines) {
        const bool hasTab = line.contains(u'\t');
        if (!started) {
            if (!hasTab) {
                leading += line;
            } else {
                rows += splitTabRow(line);
                started = true;
            }
            continue;
        }
        if (hasTab) {
            rows += splitTabRow(line);
            continue;
        }
        // A line without a tab continues the last cell.
        const QString continuation = TableRows::sanitizeCell(line);
        // back() is valid because started is set only after a first row has been added.
        QStringList &last = rows.back();
        if (last.isEmpty())
            last += continuation;
        else
            last.back() += u' ' + continuation;
    }
    return finalizeParsedRows(leading, rows);
}

ParsedTable TableTextParser::finalizeParsedRows(const QStringList &leadingLines, QList<QStringList> rows)
{
    ParsedTable table;
    const QString caption = TableRows::sanitizeCell(leadingLines.join(u' '));
    if (!caption.isEmpty())
        table.caption = caption;
    // Cells are cleaned once more because joining a continuation to an empty last cell leaves a
    // space in front of the text.
    for (QStringList &row : rows) {
        for (QString &cell : row)
            cell = TableRows::sanitizeCell(cell);
    }
    table.rows = normalizeTableRows(rows, resolveTargetColumnCount(rows));
    return table;
}

int TableTextParser::resolveTargetColumnCount(const QList<QStringList> &rows)
{
    QHash<qsizetype, int> counts;
    // The hash has no stable iteration order, so first-seen lengths are listed here. With the
    // strict comparison below, lengths 3, 2, 2, 3 tie at two each and 3 wins.
    QList<qsizetype> order;
    for (const QStringList &row : rows) {
        if (!counts.contains(row.size()))
            order += row.size();
        ++counts[row.size()];
    }
    qsizetype target = 0;
    int best = 0;
    for (const qsizetype length : order) {
        if (counts.value(length) > best) {
            best = counts.value(length);
            target = length;
        }
    }
    return int(target);
}

QList<QStringList> TableTextParser::normalizeTableRows(const QList<QStringList> &rows, int target)
{
    // Without a positive target there is no last column to join into, so the rows pass unchanged.
    if (target <= 0)
        return rows;
    QList<QStringList> normalized;
    normalized.reserve(rows.size());
    for (const QStringList &row : rows) {
        // With target 3, the row a, b, c, d keeps a and b and joins the rest into "c d", so no
        // text is lost. The trim removes spaces left by empty surplus cells.
        if (row.size() > target) {
            QStringList kept = row.mid(0, target - 1);
            kept += contentText::trimmed(row.mid(target - 1).join(u' '));
            normalized += kept;
        } else {
            QStringList padded = row;
            while (padded.size() < target)
                padded += QString();
            normalized += padded;
        }
    }
    return normalized;
}
