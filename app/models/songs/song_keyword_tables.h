#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The historical performers and composers whose names classify a song without stored labels: lower-case,
// matched as substrings of the lower-cased title, performer and composer.
namespace songKeywords {

// Names that mark a qobyz piece.
const QStringList &qobyzNames();
// Names that mark a stirring, martial rhythm.
const QStringList &marchNames();

struct SchoolGroup {
    QStringList keywords;
    QString school;
};
// The traditional schools, tested in order.
const std::vector<SchoolGroup> &traditionalSchools();

} // namespace songKeywords
