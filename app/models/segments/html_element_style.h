#pragma once

#include "app/theme/text_style.h"

#include <QColor>
#include <QString>
#include <optional>

// The styles that HTML markup gives rich text: what an element's name, its data-term attribute and the
// declarations of its style attribute change in the style around it. Values that do not parse change nothing.
class HtmlElementStyle {
public:
    // `name` is the lower-case element name; `dataTerm` the data-term attribute when present.
    static TextStyle derive(const TextStyle &current, const QString &name, const std::optional<QString> &dataTerm,
        const QString &inlineCss);

    static TextStyle forElementName(const TextStyle &current, const QString &name);
    static TextStyle asDefinedTerm(const TextStyle &current);
    static TextStyle withInlineCss(const TextStyle &current, const QString &css);

    // "#rgb", "#rrggbb", "#rrggbbaa" (alpha not read) and "rgb(r, g, b)"; none for anything else.
    static std::optional<QColor> parseColor(const QString &value);
    // A colour that stands out as strong text against text of colour `color`.
    static QColor strongColor(const QColor &color);
};
