#pragma once

#include "app/widgets/segments/segment_settings.h"

#include <QString>
#include <Qt>
#include <functional>
#include <optional>

// The inputs every segment view shares: the reading settings, the script transform of shown texts (none while
// the Cyrillic script is on), a forced direction, and the flat drawing of page-curl flaps and PDF pages.
struct SegmentRenderOptions {
    using TextTransform = std::function<QString(const QString &)>;

    SegmentSettings settings {};
    TextTransform textTransform {};
    std::optional<Qt::LayoutDirection> textDirection {};
    bool flatRendering = false;

    // A non-empty text through the transform, when there is one.
    QString applyTextTransform(const QString &text) const
    {
        return textTransform && !text.isEmpty() ? textTransform(text) : text;
    }
};
