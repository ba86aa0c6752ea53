#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A table read from ordinary text: the text before it, when there is any, and its rows of cell texts (every
// row as long as the others once the rows are normalised).
struct ParsedTable {
    std::optional<QString> caption;
    QList<QStringList> rows;

    bool operator==(const ParsedTable &) const = default;
};
