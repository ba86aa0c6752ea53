#pragma once

#include "app/models/segments/parsed_table.h"

#include <QList>
#include <QString>
#include <QStringList>

// Reads a table written inside ordinary text, as the body of a table callout holds it: a pipe table (whose
// cells may wrap onto lines that do not begin with a bar), or tab-separated lines; the lines before the table
// are its caption. Rows are brought to the length most of them have. Pure; never fails.
class TableTextParser {
public:
    TableTextParser() = delete;

    static ParsedTable parse(const QString &text);

    // Box-drawing and look-alike bars made "|", the ends trimmed.
    static QString normalizeTableLine(const QString &line);
    // Cells between bars, empty ones included; the blank parts outside the outer bars are dropped.
    static QStringList splitTableRowPreserveEmpty(const QString &row);
    // The row length that occurs most often, the first seen on a tie; 0 without rows.
    static int resolveTargetColumnCount(const QList<QStringList> &rows);
    // Longer rows join their surplus cells into the last one; shorter rows are padded with empty cells.
    static QList<QStringList> normalizeTableRows(const QList<QStringList> &rows, int target);

private:
    static ParsedTable parsePipeTable(const QStringList &lines);
    static ParsedTable parseTabTable(const QStringList &lines);
    static ParsedTable finalizeParsedRows(const QStringList &leadingLines, QList<QStringList> rows);
};
