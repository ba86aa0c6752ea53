#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

// What one result tile shows and does; made for a tile when it is built.
struct HomeSearchEntry {
    QString id;
    QString title;
    std::optional<QString> description;
    // The non-blank parts joined with " • ", possibly empty.
    QString meta;
    std::optional<QString> imageUrl;
    QString kindLabel;
    std::optional<QString> badge;
    char16_t icon = 0;
    QColor accentColor;
    std::function<void()> onTap;
};
