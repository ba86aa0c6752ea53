#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class Segment;

// The rows of a table segment, from whichever of its fields holds the table best: explicit rows in `data`,
// the first HTML table of `html`, or a markdown pipe table in `text`, including one whose line breaks were lost
// so that every cell stands on one line. Pure functions; the cell rules are shared with tables read from text.
class TableRows {
public:
    using Rows = QList<QStringList>;

    TableRows() = delete;

    // The best candidate's rows, normalised; empty when no field holds a table.
    static Rows resolveRows(const Segment &segment);

    // Higher for more rows, longer rows and filled cells; lower for divider cells and stray bars.
    static int scoreRows(const Rows &rows);
    // Every white-space run made one space, the ends trimmed.
    static QString sanitizeCell(const QString &cell);
    // A markdown alignment cell: hyphens, with an optional colon at either end ("---", ":--:").
    static bool isDividerCell(const QString &cell);

    static Rows parseHtmlTable(const QString &html);
    static Rows parseMarkdownTable(const QString &text);
    // Rows cut from the cells of a table flattened onto one line; the column count is inferred from them.
    static Rows recoverFlattenedRowsFromCells(const QStringList &cells);
    static int inferColumnCountFromCells(const QStringList &cells);
    // Blank rows dropped, a table packed into one cell or one row unpacked, cells sanitised, rows padded.
    static Rows normalizeRows(const Rows &rows);
};
