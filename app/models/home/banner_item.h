#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <optional>

// What a banner's imageData names: a bundled asset, bytes in memory or a network address.
enum class BannerImageType { Asset, Memory, Network };

// A home banner (a quote with a picture). Its JSON is a stored format: the offline home snapshot keeps banners
// in it, so toJson always writes every member in one order.
struct BannerItem {
    // The fields a copy replaces; an unset one keeps the original's.
    struct Changes {
        std::optional<std::optional<qint64>> id {};
        std::optional<QString> title {};
        std::optional<QString> subtitle {};
        std::optional<QString> imageData {};
        std::optional<BannerImageType> imageType {};
        std::optional<QString> color {};
        std::optional<qint64> order {};
        std::optional<bool> isActive {};
    };

    std::optional<qint64> id {};
    QString title {};
    QString subtitle {};
    QString imageData {};
    BannerImageType imageType = BannerImageType::Asset;
    QString color = QStringLiteral("#0d6efd");
    qint64 order = 0;
    bool isActive = true;

    // Lenient: missing or unreadable members take their defaults. Throws std::invalid_argument for a value that
    // is not an object.
    static BannerItem fromJson(const ordered_json &object);
    // "id", "title", "subtitle", "imageData", "imageType" (the member's name), "color", "order", "isActive".
    ordered_json toJson() const;

    BannerItem copyWith(const Changes &changes) const;

    static QString imageTypeName(BannerImageType type);

    bool operator==(const BannerItem &) const = default;
};
