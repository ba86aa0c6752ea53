/*
 * Fills the whole widget with a theme-dependent page colour and gradient, and holds at most one
 * child in a layout without margins. The constructor and later callers place the child through the
 * same setChild().
 */
#include "app/widgets/kit/discovery_backdrop.h"

#include "app/theme/discovery_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

DiscoveryBackdrop::DiscoveryBackdrop(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    // Must exist before setChild() runs, which adds the child to layout().
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);
}

void DiscoveryBackdrop::setChild(QWidget *child)
{
    if (m_child != nullptr) {
        layout()->removeWidget(m_child);
        // Deferred, so a child can be replaced from one of its own signal handlers.
        m_child->deleteLater();
    }
    m_child = child;
    if (child != nullptr)
        layout()->addWidget(child);
}

void DiscoveryBackdrop::paintEvent(QPaintEvent *)
{
    // Read afresh at each paint, so a repaint is enough to follow a changed theme.
    const bool dark = DiscoveryColors::isDark(this);
    QPainter painter(this);
    painter.fillRect(rect(), DiscoveryColors(dark).page());
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    const QRgb light[] = {0xFFD6E9DD, 0xFFE6E7F0, 0xFFF6ECDD, 0xFFDAEBDD};
    const QRgb night[] = {0xFF284735, 0xFF242B37, 0xFF342F25, 0xFF253E31};
    const double stops[] = {0, 0.35, 0.7, 1};
    for (int i = 0; i < 4; ++i)
        gradient.setColorAt(stops[i], QColor::fromRgba(dark ? night[i] : light[i]));
    painter.fillRect(rect(), gradient);
}
