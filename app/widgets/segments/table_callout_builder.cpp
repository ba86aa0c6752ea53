/*
 * Reads a table out of a segment's stored text and builds a card around it. The text is parsed
 * first and only then put through the script transform, so the parser sees what was stored. The
 * grid's text styles come from the caller's base style and its ink from the reading settings; an
 * optional caption is stacked above the grid. Flat rendering takes the same path but leaves the
 * fills unset.
 */
#include "app/widgets/segments/table_callout_builder.h"

#include "app/models/segments/table_text_parser.h"
#include "app/theme/app_colors.h"
#include "app/widgets/segments/decorated_box.h"
#include "app/widgets/segments/horizontal_scroll_area.h"
#include "app/widgets/segments/segment_ink.h"
#include "app/widgets/segments/table_grid.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QVBoxLayout>

namespace {

// A cell's text wraps beyond this many times its font size.
constexpr double kCalloutCellWidthInEms = 16;

// The margins sit on a wrapper's layout, so the child keeps its own size rules. Adding the child
// to that layout makes the wrapper its parent and owner.
QWidget *padded(QWidget *child, QMargins margins)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->addWidget(child);
    return box;
}

} // namespace

TableCalloutBuilder::TableCalloutBuilder(SegmentRenderOptions options, Qt::LayoutDirection direction)
    : m_options(std::move(options))
    , m_direction(direction)
{
}

QWidget *TableCalloutBuilder::build(const TagCalloutStyle &style, const QString &text, const TextStyle &baseStyle) const
{
    ParsedTable table = TableTextParser::parse(text);
    // No rows means no card, not even when a caption was parsed: the early return comes before it
    // is looked at.
    if (table.rows.isEmpty()) {
        auto *empty = new QWidget;
        (new QVBoxLayout(empty))->setContentsMargins(0, 0, 0, 0);
        empty->setFixedSize(0, 0);
        return empty;
    }
    const SegmentSettings &settings = m_options.settings;
    const SegmentInk ink(settings);
    const bool dark = settings.isDarkMode;
    const bool flat = m_options.flatRendering;
    const QColor grid = dark ? withOpacity(Qt::white, 14) : QColor::fromRgba(0x1A111827);
    // A base style without a size counts as 16. That gives body text of 16 * 0.8125 = 13 and,
    // further down, a cell width cap of int(16 * 13) = 208 pixels.
    const double base = baseStyle.fontSize.value_or(16);

    TextStyle body = baseStyle;
    body.fontSize = base * 0.8125;
    body.color = ink.bodyInk();
    TextStyle header = body;
    header.fontWeight = 700;
    header.color = ink.primaryInk();
    for (QStringList &row : table.rows) {
        for (QString &cell : row)
            cell = m_options.applyTextTransform(cell);
    }
    // Dereferencing the body font size relies on it having been set above.
    TableGridStyle gridStyle {.headerStyle = header,
        .bodyStyle = body,
        .lineColor = grid,
        .cellPadding = 10,
        .centreCellsVertically = true,
        .maxTextWidth = int(kCalloutCellWidthInEms * *body.fontSize)};
    if (!flat) {
        gridStyle.headerFill = dark ? withOpacity(Qt::white, 5) : QColor::fromRgba(0x08111827);
        gridStyle.evenBodyFill = dark ? withOpacity(Qt::white, 2) : QColor::fromRgba(0x03F3F4F6);
    }

    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // A missing caption and one that is empty after the transform end the same way: no caption
    // row.
    const QString caption = m_options.applyTextTransform(table.caption.value_or(QString()));
    if (!caption.isEmpty()) {
        TextStyle captionStyle = baseStyle;
        captionStyle.fontSize = base * 0.85;
        captionStyle.fontWeight = 600;
        captionStyle.color = ink.primaryInk();
        auto *captionText = new ZazeText(caption, captionStyle);
        captionText->setObjectName(QStringLiteral("table-caption"));
        column->addWidget(padded(captionText, {14, 12, 14, 8}));
    }
    column->addWidget(padded(new HorizontalScrollArea(new TableGrid(table.rows, gridStyle)), {8, 0, 8, 8}));

    BoxDecoration card {.radius = 16};
    // The flat border takes the style's own colour; the filled card's border shares the colour of
    // the grid lines.
    if (flat) {
        card.border = BoxDecoration::Side {style.border, 1};
    } else {
        card.color = ink.adaptCalloutBg(style.background);
        card.border = BoxDecoration::Side {grid, 1};
    }
    auto *callout = new DecoratedBox(content, {.margin = {0, 12, 0, 12}, .decoration = card, .clipContent = true});
    // Set on the outermost widget, because Qt passes the direction down to children that have none
    // of their own.
    callout->setLayoutDirection(m_direction);
    return callout;
}
