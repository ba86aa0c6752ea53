#pragma once

#include "app/models/segments/callout_layout.h"
#include "app/models/segments/tag_callout_style.h"

#include <QStringList>
#include <optional>

class Segment;

// The callout styles of content tags: one row per tag family, a grey default for any other tag, the priority
// by which one of several tags is chosen, and the layout a style is drawn with.
class TagCalloutStyles {
public:
    TagCalloutStyles() = delete;

    // Of several tags, the first of these present wins.
    static const QStringList &priority();

    // The row a canonical tag name selects (exact match), or the grey default with the tag as its label.
    static TagCalloutStyle forTag(const QString &tag);
    // The callout of a list of tags: none when only LIST_DOT, DIVIDER and IMG (or nothing) are given.
    static std::optional<TagCalloutStyle> resolve(const QStringList &tags);
    // The callout of a segment: its special tags, or `tagOverrides` in their place (an inline callout's tag).
    static std::optional<TagCalloutStyle> resolve(
        const Segment &segment, const std::optional<QStringList> &tagOverrides = std::nullopt);

    static CalloutLayout layoutFor(const TagCalloutStyle &style);
};
