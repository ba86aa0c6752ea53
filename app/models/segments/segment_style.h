#pragma once

#include "app/utils/json/json.h"

#include <QString>
#include <Qt>
#include <optional>

// How a content block is laid out: alignment, direction, CSS class, line height and first-line indent.
struct SegmentStyle {
    std::optional<QString> alignment {}; // "center", "right", "justify" or "left"
    std::optional<QString> direction {}; // "rtl" means right to left
    std::optional<QString> cssClass {};
    std::optional<double> lineHeight {}; // a multiplier
    std::optional<QString> textIndent {}; // a CSS length such as "2em"

    // A text is read as CSS declarations, an object member by member; any other value gives the default.
    // Throws SegmentFormatError when an object's alignment, direction, class or indent is not a text.
    static SegmentStyle fromJson(const ordered_json &value);

    SegmentStyle copyWith(const QString &cssClass) const;
    Qt::LayoutDirection textDirection() const;

    bool operator==(const SegmentStyle &) const = default;
};
