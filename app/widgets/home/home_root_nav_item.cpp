/*
 * Paints a navigation button by hand and animates its content when it becomes selected. The owner
 * pushes state in through the two-argument `update`, which may start `m_bounce`; every tick of
 * that animation requests a repaint, and `paintEvent` asks `scale` for the current size. A click
 * does not change the selection here.
 */
#include "app/widgets/home/home_root_nav_item.h"

#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>

namespace {

constexpr int kIconSize = 22;
constexpr int kLabelPixelSize = 11;

QColor itemColor(bool selected, bool dark)
{
    if (selected)
        return dark ? QColor(0xFFA1CFAC) : QColor(0xFF2F654B);
    return dark ? QColor(0xFFC0D1C4) : QColor(0xFF485F52);
}

} // namespace

HomeRootNavItem::HomeRootNavItem(char16_t icon, QString label, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_label(std::move(label))
{
    AppFonts::ensureRoleSubstitutions();
    setCheckable(false);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    m_bounce.setDuration(kBounceMs);
    m_bounce.setStartValue(0.0);
    m_bounce.setEndValue(1.0);
    // The class's own two-argument `update` hides the inherited one, so a plain repaint has to be
    // requested as `QWidget::update`.
    connect(&m_bounce, &QVariantAnimation::valueChanged, this, [this] { QWidget::update(); });
    refreshTexts();
}

// Compares the new state with the stored one before overwriting it, so repeated calls with the
// same selection leave a running bounce alone. A selection made under reduced motion is stored
// too, and does not bounce later when motion is allowed again.
void HomeRootNavItem::update(bool selected, bool reduceMotion)
{
    // The first state is where the item starts, not a change: no bounce for it.
    const bool becameSelected = m_placed && selected && !m_selected;
    m_placed = true;
    m_selected = selected;
    if (reduceMotion) {
        m_bounce.stop();
        m_bounce.setCurrentTime(0);
    } else if (becameSelected) {
        // `start` does nothing on an animation that is already running, so the stop makes a quick
        // reselection bounce from the beginning.
        m_bounce.stop();
        m_bounce.start();
    }
    refreshTexts();
    QWidget::update();
}

// Each branch maps its part of the run to 0 to 1, eases it and blends between two scales. At 0.10,
// the first step is half done, the curve gives 0.75, and the scale is 1 - 0.06 × 0.75 = 0.955.
// Each step ends on the scale the next one starts from, so there is no jump.
qreal HomeRootNavItem::scaleAt(qreal progress)
{
    // The three steps take 20, 35 and 45 parts of the run, each along an ease-out curve.
    static const QEasingCurve curve(QEasingCurve::OutQuad);
    const qreal t = std::clamp(progress, 0.0, 1.0);
    if (t <= 0.20)
        return 1.0 + (0.94 - 1.0) * curve.valueForProgress(t / 0.20);
    if (t <= 0.55)
        return 0.94 + (1.06 - 0.94) * curve.valueForProgress((t - 0.20) / 0.35);
    return 1.06 + (1.0 - 1.06) * curve.valueForProgress((t - 0.55) / 0.45);
}

qreal HomeRootNavItem::scale() const
{
    if (m_bounce.state() != QAbstractAnimation::Running)
        return 1.0;
    return scaleAt(m_bounce.currentValue().toReal());
}

QSize HomeRootNavItem::sizeHint() const
{
    return {72, 56};
}

void HomeRootNavItem::refreshTexts()
{
    const QString shown = ZazeTextTransformer::transform(this, m_label);
    setAccessibleName(shown);
    setToolTip(shown);
    setAccessibleDescription(m_selected ? QStringLiteral("selected") : QString());
}

bool HomeRootNavItem::event(QEvent *event)
{
    // The label follows the script setting, which reaches the item as a change of its direction.
    if (event->type() == QEvent::LayoutDirectionChange)
        refreshTexts();
    return QAbstractButton::event(event);
}

void HomeRootNavItem::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QColor color = itemColor(m_selected, DiscoveryColors::isDark(this));
    const qreal factor = scale();
    const QPointF centre = QRectF(rect()).center();
    // Moves the origin to the centre for scaling and back again, so the content grows and shrinks
    // in place instead of towards the top left corner.
    painter.translate(centre);
    painter.scale(factor, factor);
    painter.translate(-centre);

    QFont iconFont;
    iconFont.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    iconFont.setPixelSize(kIconSize);
    painter.setFont(iconFont);
    painter.setPen(color);
    // Centres icon and label as one block, with 8 pixels allowed for the gaps. At a height of 56
    // this gives (56 - 22 - 11 - 8) / 2 = 7, so the icon box starts at 7 and the label box at 33.
    const int top = (height() - kIconSize - kLabelPixelSize - 8) / 2;
    painter.drawText(QRect(0, top, width(), kIconSize + 2), Qt::AlignCenter, QString(QChar(m_icon)));

    const QString shown = ZazeTextTransformer::transform(this, m_label);
    QFont labelFont = font();
    labelFont.setFamilies(
        AppFonts::familiesFor(ZazeTextTransformer::containsZazeScript(shown) ? AppFonts::zaze : AppFonts::sans));
    labelFont.setPixelSize(kLabelPixelSize);
    labelFont.setWeight(m_selected ? QFont::DemiBold : QFont::Medium);
    painter.setFont(labelFont);
    const QRect labelRect(2, top + kIconSize + 4, width() - 4, kLabelPixelSize + 6);
    painter.drawText(labelRect, Qt::AlignCenter | Qt::TextSingleLine,
        painter.fontMetrics().elidedText(shown, Qt::ElideRight, labelRect.width()));
}
