#pragma once

#include "app/utils/text/content_text.h"

#include <QHash>
#include <QList>
#include <QStringList>
#include <vector>

// Orders records so that those named by a recommendation list come first, in the list's order, and the rest
// follow in their own order. Records with a blank id, and any later record whose trimmed id was seen already,
// are left out.
namespace recommendationRanking {

template<typename Record, typename IdOf>
QList<Record> rankByIds(const QList<Record> &records, const QStringList &ids, IdOf idOf)
{
    QList<Record> ranked;
    if (records.isEmpty())
        return ranked;
    QHash<QString, qsizetype> indexById;
    std::vector<const Record *> indexed;
    for (const Record &record : records) {
        const QString id = contentText::trimmed(idOf(record));
        if (id.isEmpty() || indexById.contains(id))
            continue;
        indexById.insert(id, qsizetype(indexed.size()));
        indexed.push_back(&record);
    }
    for (const QString &wanted : ids) {
        const auto found = indexById.find(contentText::trimmed(wanted));
        if (found == indexById.end() || !indexed[std::size_t(*found)])
            continue;
        ranked << *indexed[std::size_t(*found)];
        indexed[std::size_t(*found)] = nullptr; // moved: each record once
    }
    for (const Record *record : indexed) {
        if (record)
            ranked << *record;
    }
    return ranked;
}

} // namespace recommendationRanking
