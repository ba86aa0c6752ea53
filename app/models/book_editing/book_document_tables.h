#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Segment;

// The rows and caption of an exported table: the best of the segment's table data, HTML table and markdown table.
namespace BookDocumentTables {

using Rows = QList<QStringList>;

Rows rowsOf(const Segment &segment);
Rows markdownRows(const QString &text);
// Cells cleaned, blank rows dropped, rows padded to the longest.
Rows normalize(const Rows &rows);
QString cleanCell(const QString &cell);
// The plain text as caption, unless it repeats the header or holds a table.
std::optional<QString> captionOf(const QString &plainText, const Rows &rows);

} // namespace BookDocumentTables
