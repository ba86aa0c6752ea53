#pragma once

#include "app/models/segments/tag_callout_style.h"
#include "app/theme/text_style.h"
#include "app/widgets/segments/segment_render_options.h"

#include <QString>
#include <Qt>

class QWidget;

// The table callout: a table read from the segment's own text, its cells and caption shown through the script
// transform, in a rounded card that scrolls the table sideways; flat, the card loses its fills.
class TableCalloutBuilder {
public:
    TableCalloutBuilder(SegmentRenderOptions options, Qt::LayoutDirection direction);

    // `text` is the segment's text as stored (not transformed). Without table rows: an empty widget of size zero.
    QWidget *build(const TagCalloutStyle &style, const QString &text, const TextStyle &baseStyle) const;

private:
    SegmentRenderOptions m_options;
    Qt::LayoutDirection m_direction;
};
