#pragma once

#include <QMap>
#include <QString>

// The day's pick reasons: item id to one short sentence.
struct DailyDiscoveryCopy {
    QMap<QString, QString> reasons;

    bool hasAny() const { return !reasons.isEmpty(); }
    bool operator==(const DailyDiscoveryCopy &) const = default;

    static const DailyDiscoveryCopy &empty()
    {
        static const DailyDiscoveryCopy copy;
        return copy;
    }
};
