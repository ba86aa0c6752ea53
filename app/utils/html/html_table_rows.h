#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The rows of the first table of an HTML fragment: every "tr" inside it in document order (those of nested
// tables too), each the text content of its "th" and "td" elements in document order. Rows without cells are
// left out; the cell texts are as the markup has them. No table, or markup the parser cannot take: no rows.
QList<QStringList> htmlTableRows(const QString &html);
