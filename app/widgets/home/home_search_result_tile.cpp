/*
 * Turns one search entry into a fixed arrangement of widgets and runs its action on a click. All
 * content is built once in the constructor from `m_entry`, and optional parts are left out rather
 * than hidden. The white panel behind the content is painted by the tile itself, with insets that
 * have to agree with the layout's margins.
 */
#include "app/widgets/home/home_search_result_tile.h"

#include "app/theme/material_icons.h"
#include "app/widgets/home/home_search_artwork.h"
#include "app/widgets/kit/flow_layout.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

QWidget *tilePill(const QString &text, QColor ink, QColor fill, QWidget *parent)
{
    // Created under `parent` for the moment; adding it to the pill's layout moves it into the
    // pill.
    auto *label = new ZazeText(text, TextStyle {.color = ink, .fontSize = 11, .fontWeight = QFont::DemiBold}, parent);
    auto *pill = new QWidget(parent);
    pill->setAttribute(Qt::WA_StyledBackground);
    // Written with `HexArgb` so that a translucent fill, such as the tinted kind chip, keeps its
    // alpha.
    pill->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px;").arg(fill.name(QColor::HexArgb)));
    auto *layout = new QHBoxLayout(pill);
    layout->setContentsMargins(8, 3, 8, 3);
    layout->addWidget(label);
    return pill;
}

// Text that does not fit into `maxLines` ends in an ellipsis, which bounds how tall a long title
// or description can make the tile.
ZazeText *tileLine(const QString &text, qreal size, QFont::Weight weight, QColor color, int maxLines, QWidget *parent)
{
    auto *line = new ZazeText(text, TextStyle {.color = color, .fontSize = size, .fontWeight = weight}, parent);
    line->setMaxLines(maxLines);
    line->setOverflow(RichTextLayout::Overflow::Ellipsis);
    return line;
}

} // namespace

// The argument is moved into `m_entry` first, so the body must read the member and not the emptied
// `entry`.
HomeSearchResultTile::HomeSearchResultTile(HomeSearchEntry entry, PictureSourceLoader &loader, QWidget *parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
{
    setObjectName(QStringLiteral("search-tile-") + m_entry.id);
    setCursor(Qt::PointingHandCursor);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(12);
    row->addWidget(
        new HomeSearchArtwork(loader, m_entry.imageUrl, m_entry.icon, m_entry.accentColor, this), 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *chips = new QWidget(this);
    auto *chipFlow = new FlowLayout(6, chips);
    chipFlow->setContentsMargins(0, 0, 0, 0);
    QColor tint = m_entry.accentColor;
    tint.setAlphaF(0.14f);
    chipFlow->addWidget(tilePill(m_entry.kindLabel, m_entry.accentColor, tint, chips));
    if (m_entry.badge)
        chipFlow->addWidget(tilePill(*m_entry.badge, QColor(0x47, 0x55, 0x69), QColor(0xE2, 0xE8, 0xF0), chips));
    column->addWidget(chips);
    const QColor ink(0x0F, 0x17, 0x2A);
    const QColor muted(0x64, 0x74, 0x8B);
    column->addWidget(tileLine(m_entry.title, 15, QFont::Bold, ink, 2, this));
    // Blank texts get no widget at all; an empty line would still take up height and the column's
    // 4 pixels of spacing.
    if (!m_entry.meta.trimmed().isEmpty())
        column->addWidget(tileLine(m_entry.meta, 12, QFont::Medium, muted, 1, this));
    if (m_entry.description && !m_entry.description->trimmed().isEmpty())
        column->addWidget(tileLine(*m_entry.description, 12, QFont::Normal, muted, 3, this));
    // Takes up the spare height, so the texts stay together at the top when the artwork is taller
    // than they are.
    column->addStretch(1);
    row->addLayout(column, 1);
    row->addWidget(new MaterialIcon(MaterialIcons::chevronRight, 22, m_entry.accentColor, this), 0, Qt::AlignVCenter);
}

void HomeSearchResultTile::mouseReleaseEvent(QMouseEvent *event)
{
    // Dragging out of the tile before releasing cancels the click, and an entry without an action
    // ignores it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_entry.onTap)
        m_entry.onTap();
    QWidget::mouseReleaseEvent(event);
}

void HomeSearchResultTile::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 230));
    // The panel is inset by 8 and 4 pixels while the layout's margins are 12 and 10, so the
    // content sits 4 pixels inside the panel at the sides and 6 at the top and bottom.
    painter.drawRoundedRect(QRectF(rect()).adjusted(8, 4, -8, -4), 16, 16);
}
