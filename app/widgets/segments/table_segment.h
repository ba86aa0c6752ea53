#pragma once

#include "app/widgets/segments/segment_render_options.h"

#include <QColor>
#include <QWidget>
#include <optional>

class Segment;
class TableGrid;

// Draws a segment of base type "table": the best rows its data, HTML or text hold, header row first, in a
// bordered box that scrolls sideways when the table is wider than the space. Without rows it takes no space.
class TableSegment : public QWidget {
public:
    // The colours a table is drawn in, from the reading settings.
    struct Look {
        bool dark = false;
        QColor lineColor;
        std::optional<QColor> headerFill;

        bool operator==(const Look &) const = default;
    };

    TableSegment(const Segment &segment, SegmentRenderOptions options, QWidget *parent = nullptr);

    // A dark background (luminance below 0.25) gets the dark look with dark mode off too. Flat drawing (page
    // flaps, PDF pages) leaves the header unfilled.
    static Look lookFor(const SegmentSettings &settings, bool flatRendering);

    const Look &look() const { return m_look; }
    // The table, or none when no rows were found.
    TableGrid *grid() const { return m_grid; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    Look m_look;
    TableGrid *m_grid = nullptr;
};
