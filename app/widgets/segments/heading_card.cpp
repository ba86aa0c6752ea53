#include "app/widgets/segments/heading_card.h"

#include "app/theme/app_colors.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

constexpr qreal kBarHeight = 14;
constexpr qreal kCornerRadius = 16;

} // namespace

HeadingCard::HeadingCard(QWidget *text, QColor barColor, QWidget *parent)
    : QWidget(parent)
    , m_barColor(barColor)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 16, 24, 20);
    layout->addWidget(text);
}

QRectF HeadingCard::barRect() const
{
    return QRectF(0, height() - kBarHeight, width(), kBarHeight);
}

void HeadingCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = barRect();
    // Square top corners, rounded bottom ones: a rounded rectangle with its top half squared off.
    QPainterPath path;
    path.addRoundedRect(bar, kCornerRadius, kCornerRadius);
    QPainterPath top;
    top.addRect(QRectF(bar.left(), bar.top(), bar.width(), bar.height() / 2));
    path = path.united(top);
    // Left to right in either direction, as the card is symmetric.
    QLinearGradient gradient(bar.topLeft(), bar.topRight());
    gradient.setColorAt(0, withOpacity(m_barColor, 0));
    gradient.setColorAt(0.5, withOpacity(m_barColor, 30));
    gradient.setColorAt(1, withOpacity(m_barColor, 100));
    painter.fillPath(path, gradient);
}
