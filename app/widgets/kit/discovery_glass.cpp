#include "app/widgets/kit/discovery_glass.h"

#include "app/theme/app_colors.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/kit/kit_painting.h"

#include <QChildEvent>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {
bool &reducedFlag()
{
    static bool reduced = false;
    return reduced;
}
} // namespace

DiscoveryGlass::DiscoveryGlass(QWidget *child, Options options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(m_options.padding);
    layout->setSpacing(0);
    setAttribute(Qt::WA_TranslucentBackground);
    setChild(child);
    updateShadow();
}

void DiscoveryGlass::updateShadow()
{
    // The shadow falls outside the card, where only an effect drawn by the parent reaches.
    KitPainting::castShadow(
        this, BoxShadow {withOpacity(Qt::black, DiscoveryColors::isDark(this) ? 12 : 3.5), {0, 5}, 16});
}

bool DiscoveryGlass::event(QEvent *event)
{
    // Settings above the card may be found only once it is placed.
    if (event->type() == QEvent::Polish || event->type() == QEvent::Show || event->type() == QEvent::ParentChange)
        updateShadow();
    // Children are followed from the moment they arrive, so that a move or a resize keeps them clipped.
    if (event->type() == QEvent::ChildAdded || event->type() == QEvent::ChildRemoved) {
        QObject *object = static_cast<QChildEvent *>(event)->child();
        if (object->isWidgetType()) {
            auto *child = static_cast<QWidget *>(object);
            if (event->type() == QEvent::ChildAdded) {
                child->installEventFilter(this);
                clip(child);
            } else {
                child->removeEventFilter(this);
                child->clearMask();
            }
        }
    }
    return QWidget::event(event);
}

bool DiscoveryGlass::eventFilter(QObject *watched, QEvent *event)
{
    if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->parent() == this)
        clip(static_cast<QWidget *>(watched));
    return QWidget::eventFilter(watched, event);
}

void DiscoveryGlass::resizeEvent(QResizeEvent *event)
{
    for (QObject *object : children()) {
        if (object->isWidgetType())
            clip(static_cast<QWidget *>(object));
    }
    QWidget::resizeEvent(event);
}

void DiscoveryGlass::clip(QWidget *child) const
{
    // Square corners: the card's rectangle already clips its children.
    if (m_options.radius <= 0) {
        child->clearMask();
        return;
    }
    // A mask is whole pixels and would cut the corners in steps. Inside the card's 1-wide edge, which the card
    // paints smooth beneath its children, the steps meet the card's tint instead of the page behind it.
    QPainterPath shape;
    const qreal inner = qMax<qreal>(0, m_options.radius - 1);
    shape.addRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), inner, inner);
    const QRegion inside = QRegion(shape.toFillPolygon().toPolygon()).translated(-child->pos());
    const QRegion own(child->rect());
    const QRegion shown = own & inside;
    if ((own - inside).isEmpty())
        child->clearMask();
    else if (shown.isEmpty())
        child->setMask(QRegion(-1, -1, 1, 1)); // an empty mask would show all of it
    else
        child->setMask(shown);
}

void DiscoveryGlass::setChild(QWidget *child)
{
    if (m_child != nullptr) {
        layout()->removeWidget(m_child);
        m_child->deleteLater();
    }
    m_child = child;
    if (child != nullptr)
        layout()->addWidget(child);
}

bool DiscoveryGlass::reducedTransparency()
{
    return reducedFlag();
}
void DiscoveryGlass::setReducedTransparency(bool reduced)
{
    reducedFlag() = reduced;
}

bool DiscoveryGlass::drawsBlur() const
{
    return m_options.blur && !reducedTransparency();
}

QColor DiscoveryGlass::fillColor() const
{
    QColor tint = m_options.tint.value_or(DiscoveryColors::of(this).glassTint());
    const double opacity = reducedTransparency() ? 1.0 : (m_options.blur ? 0.58 : 0.78);
    tint.setAlphaF(float(opacity));
    return tint;
}

void DiscoveryGlass::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = DiscoveryColors::isDark(this);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The dark flag is read at each paint; the effect repaints only when its colour changes.
    updateShadow();
    QPainterPath shape;
    shape.addRoundedRect(box, m_options.radius, m_options.radius);
    if (drawsBlur()) {
        // Qt Widgets has no live blur of what lies behind; a soft frosted sheen stands in for it. A blur of the
        // dark page stays dark, so there the sheen is only a faint lift: a bright one turns dark glass grey and
        // takes the contrast from its labels.
        if (dark)
            painter.fillPath(shape, withOpacity(Qt::white, 6));
        else
            painter.fillPath(shape, AppColors::glassGradient().over(box));
    }
    painter.fillPath(shape, fillColor());
    painter.setPen(QPen(DiscoveryColors(dark).edge(), 1));
    painter.drawPath(shape);
}
