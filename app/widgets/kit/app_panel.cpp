/*
 * Paints three rounded widgets by hand: a panel around a child, a pill with icon and label, and a
 * square icon badge. Colours the caller left out of the panel and the pill are looked up at each
 * paint instead of being stored. The pill's sizeHint() and paintEvent() rely on the same paddings,
 * font and transformed label, so a change to one has to be made in the other.
 */
#include "app/widgets/kit/app_panel.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/kit/kit_painting.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The layout makes the child a child of this panel, which then owns it; without one the panel is
// just a painted box.
AppPanel::AppPanel(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.padding);
    if (child != nullptr)
        layout->addWidget(child);
}

QColor AppPanel::fillColor() const
{
    return m_options.color.value_or(DiscoveryColors::of(this).panelBackground());
}

QPair<QColor, qreal> AppPanel::border() const
{
    return m_options.border.value_or(QPair<QColor, qreal> {DiscoveryColors::of(this).panelBorder(), 1});
}

QList<BoxShadow> AppPanel::shadows() const
{
    // An empty list counts as given and means no shadow at all; only an unset one falls through to
    // the defaults.
    if (m_options.shadows)
        return *m_options.shadows;
    // The light shadow is lost on a dark page; there the panel casts the dark glass's shadow.
    if (DiscoveryColors::isDark(this))
        return {{withOpacity(Qt::black, 12), {0, 5}, 16}};
    return AppColors::softShadow();
}

void AppPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half pixel puts a border of width 1 on whole pixels: in a widget 100 wide the box runs
    // from 0.5 to 99.5, and the line covers 0 to 1 and 99 to 100.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Shadows come first, so that the fill and the border are drawn over them.
    KitPainting::paintShadows(painter, box, m_options.radius, shadows());
    QPainterPath shape;
    shape.addRoundedRect(box, m_options.radius, m_options.radius);
    // When both a gradient and a colour are given, the gradient wins.
    if (m_options.gradient)
        painter.fillPath(shape, m_options.gradient->over(box));
    else
        painter.fillPath(shape, fillColor());
    const auto [colour, width] = border();
    painter.setPen(QPen(colour, width));
    painter.drawPath(shape);
}

namespace {
constexpr qreal kChipPadH = 12;
constexpr qreal kChipPadV = 10;
constexpr qreal kChipIcon = 16;
constexpr qreal kChipGap = 8;

QFont chipFont(const QWidget *widget)
{
    QFont font = widget->font();
    font.setFamilies(AppFonts::familiesFor(AppFonts::sans));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}
} // namespace

AppInfoChip::AppInfoChip(QString label, QString icon, std::optional<QColor> color, QWidget *parent)
    : QWidget(parent)
    , m_label(std::move(label))
    , m_icon(std::move(icon))
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void AppInfoChip::setLabel(QString label)
{
    m_label = std::move(label);
    // The size policy is fixed, so the size hint alone sets the width; without this the layout
    // would keep the former label's width.
    updateGeometry();
    update();
}

QColor AppInfoChip::color() const
{
    return m_color.value_or(DiscoveryColors::of(this).text());
}

QString AppInfoChip::shownLabel() const
{
    // m_label stays as given and is transformed at each call, so the text measured is the text
    // drawn.
    return ZazeTextTransformer::transform(this, m_label);
}

QSize AppInfoChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont(this));
    const qreal width = 2 * kChipPadH + kChipIcon + kChipGap + metrics.horizontalAdvance(shownLabel());
    const qreal height = 2 * kChipPadV + qMax(kChipIcon, metrics.height());
    // The extra pixel makes up for the half pixel paintEvent() takes off each side. A label 60
    // wide gives 24 + 16 + 8 + 60 = 108, so the chip is 109 wide; the box is 108 again, and
    // exactly 60 remain for the label.
    return QSizeF(width, height).toSize() + QSize(1, 1);
}

void AppInfoChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height makes the ends full semicircles: a chip 37 high has a box of 36 and a radius
    // of 18.
    const qreal radius = qMin<qreal>(999, box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    painter.fillPath(shape, withOpacity(Qt::white, 14));
    painter.setPen(QPen(withOpacity(Qt::white, 18), 1));
    painter.drawPath(shape);

    // Painter coordinates start at the left in either direction, so the icon and the label swap
    // sides by hand.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QRectF inner = box.adjusted(kChipPadH, kChipPadV, -kChipPadH, -kChipPadV);
    const QRectF icon(
        rtl ? inner.right() - kChipIcon : inner.left(), inner.center().y() - kChipIcon / 2, kChipIcon, kChipIcon);
    QFont iconFont = font();
    iconFont.setFamilies(m_iconFamilies.isEmpty() ? AppFonts::familiesFor(AppFonts::sans) : m_iconFamilies);
    iconFont.setPixelSize(int(kChipIcon));
    painter.setFont(iconFont);
    painter.setPen(color());
    painter.drawText(icon, Qt::AlignCenter, m_icon);
    const QRectF label
        = rtl ? inner.adjusted(0, 0, -(kChipIcon + kChipGap), 0) : inner.adjusted(kChipIcon + kChipGap, 0, 0, 0);
    painter.setFont(chipFont(this));
    painter.drawText(label, Qt::AlignVCenter | (rtl ? Qt::AlignRight : Qt::AlignLeft), shownLabel());
}

AppIconBadge::AppIconBadge(QString icon, std::optional<RelativeLinearGradient> gradient, QWidget *parent)
    : QWidget(parent)
    , m_icon(std::move(icon))
    , m_gradient(std::move(gradient))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Only the first of the strong shadows is cast, so that list must not be empty.
    KitPainting::castShadow(this, AppColors::strongShadow().front());
}

void AppIconBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box(QPointF(0, 0), QSizeF(72, 72));
    // The square keeps its size and is centred if the widget is larger: in 100 by 72 it starts at
    // x = 14.
    const QRectF placed = box.translated(QRectF(rect()).center() - box.center());
    constexpr qreal radius = 23.04;
    QPainterPath shape;
    shape.addRoundedRect(placed, radius, radius);
    const RelativeLinearGradient fill = m_gradient.value_or(
        RelativeLinearGradient::diagonal(QColor::fromRgba(0xFFF0BC5A), QColor::fromRgba(0xFFE57B42)));
    painter.fillPath(shape, fill.over(placed));
    painter.setPen(QPen(withOpacity(Qt::white, 26), 1.2));
    painter.drawPath(shape);
    QFont iconFont = font();
    iconFont.setFamilies(m_iconFamilies.isEmpty() ? AppFonts::familiesFor(AppFonts::sans) : m_iconFamilies);
    // Given icon families are drawn at half the badge's side; the sans fallback is drawn smaller.
    iconFont.setPixelSize(m_iconFamilies.isEmpty() ? 30 : 36);
    painter.setFont(iconFont);
    painter.setPen(Qt::white);
    painter.drawText(placed, Qt::AlignCenter, m_icon);
}
