#pragma once

#include <QColor>
#include <QString>

// How a tagged segment's callout looks: `label` picks the layout and is never shown; `icon` is a code point of
// the Material Icons font; `showIcon` puts an icon chip before the text of a flowing callout.
struct TagCalloutStyle {
    QString label;
    char16_t icon = 0;
    QColor background;
    QColor border;
    QColor accent;
    bool showIcon = true;

    bool operator==(const TagCalloutStyle &) const = default;
};
