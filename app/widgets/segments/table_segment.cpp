/*
 * Finds a segment's rows, transforms their text and shows them in a grid inside a bordered,
 * scrolling box. The colours are worked out once, before anything is built, and serve both the
 * grid and the box around it. The grid pointer doubles as the record of whether rows were found,
 * and the size hints depend on it.
 */
#include "app/widgets/segments/table_segment.h"

#include "app/models/segments/segment_model.h"
#include "app/models/segments/table_rows.h"
#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/utils/relative_luminance.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/horizontal_scroll_area.h"
#include "app/widgets/segments/table_grid.h"

#include <QLayout>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A cell's text wraps beyond this many times its font size.
constexpr double kSegmentCellWidthInEms = 16;

} // namespace

// Depends on its arguments alone, so two looks can be compared to see whether a settings change
// alters the colours.
TableSegment::Look TableSegment::lookFor(const SegmentSettings &settings, bool flatRendering)
{
    Look look;
    look.dark = settings.isDarkMode || relativeLuminance(settings.backgroundColor) < 0.25;
    // Dark lines are translucent white over whatever lies behind; light ones are mixed from the
    // page colour, so they follow a tinted page.
    look.lineColor = look.dark ? withOpacity(Qt::white, 16)
                               : lerpColour(settings.backgroundColor, QColor::fromRgba(0xFF9CA3AF), 0.35);
    if (!flatRendering)
        look.headerFill = look.dark ? withOpacity(Qt::white, 8) : lerpColour(settings.backgroundColor, Qt::black, 0.05);
    return look;
}

TableSegment::TableSegment(const Segment &segment, SegmentRenderOptions options, QWidget *parent)
    : QWidget(parent)
    , m_look(lookFor(options.settings, options.flatRendering))
{
    setObjectName(u"table-segment"_s);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Without a direction in the options the widget keeps the one it inherits from its parent.
    if (options.textDirection)
        setLayoutDirection(*options.textDirection);
    QList<QStringList> rows = TableRows::resolveRows(segment);
    // Returning here leaves the grid pointer null. The fixed policy and the zero size hints then
    // keep the widget from taking space in a layout.
    if (rows.isEmpty()) {
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        return;
    }
    for (QStringList &row : rows) {
        for (QString &cell : row)
            cell = options.applyTextTransform(cell);
    }
    const SegmentSettings &settings = options.settings;
    TextStyle body;
    body.color = settings.textColor;
    // A reading size of 18 gives cell text of 16.2 and a width cap of int(16 * 16.2) = 259 pixels.
    body.fontSize = settings.fontSize * 0.9;
    body.height = settings.lineHeight;
    body.fontFamily = AppFonts::zaze;
    body.fontFamilyFallback = QStringList {AppFonts::sans};
    body.fontWeight = 400;
    TextStyle header = body;
    header.fontWeight = 700;
    // The pointer is kept for the accessor and the null checks; the widget itself goes into the
    // scroll area below.
    m_grid = new TableGrid(rows,
        {.headerStyle = header,
            .bodyStyle = body,
            .lineColor = m_look.lineColor,
            .cellPadding = 8,
            .headerFill = m_look.headerFill,
            .maxTextWidth = int(kSegmentCellWidthInEms * *body.fontSize)});
    column->addWidget(new DecoratedBox(new HorizontalScrollArea(m_grid),
        {.margin = {0, 12, 0, 12},
            .decoration = {.border = BoxDecoration::Side {m_look.lineColor, 1}, .radius = 8},
            .clipContent = true}));
}

QSize TableSegment::sizeHint() const
{
    // Both hints must test the grid, since a layout may consult either one.
    return m_grid != nullptr ? QWidget::sizeHint() : QSize(0, 0);
}

QSize TableSegment::minimumSizeHint() const
{
    return m_grid != nullptr ? QWidget::minimumSizeHint() : QSize(0, 0);
}
