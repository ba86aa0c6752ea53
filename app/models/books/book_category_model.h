#pragma once

#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <optional>

// A catalogue category as the back end describes it, also kept as a row of the library database. Built with
// designated initializers; reading never fails on missing or malformed members, which all have defaults.
struct BookCategory {
    QString id {};
    QString name {};
    std::optional<QString> description {};
    QString icon = QStringLiteral("fas fa-book");
    std::optional<QString> iconUrl {};
    std::optional<QString> thumbnailUrl {};
    std::optional<QString> coverUrl {};
    std::optional<QString> localCoverPath {};
    QString color = QStringLiteral("#0d6efd");
    qint64 displayOrder = 0;
    bool isActive = true;
    // UTC when the source named its zone, local time otherwise.
    QDateTime createdAt {};
    std::optional<qint64> bookCount = 0;
    // Epoch milliseconds taken as the server wrote them (no seconds rule, unlike books).
    qint64 updatedAt = 0;
    bool deleted = false;

    // `readTime` stands in for a missing or unreadable creation time; an invalid one means now.
    static BookCategory fromJson(const ordered_json &object, const QDateTime &readTime = {});
    ordered_json toJson() const;

    static BookCategory fromDbMap(const ordered_json &row, const QDateTime &readTime = {});
    // The columns of table categories, booleans as 1 and 0.
    ordered_json toDbMap() const;

    bool operator==(const BookCategory &) const = default;
};
