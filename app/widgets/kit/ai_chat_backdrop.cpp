/*
 * Paints a dotted background behind a child that fills the whole widget. The dots go into a pixmap
 * kept between paints, which paintEvent() rebuilds only when the widget's size or the screen's
 * pixel ratio has changed.
 */
#include "app/widgets/kit/ai_chat_backdrop.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr int kFirstDot = 18;
constexpr int kDotSpacing = 28;
constexpr qreal kDotRadius = 0.7;

} // namespace

AiChatBackdrop::AiChatBackdrop(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    setObjectName(QStringLiteral("ai-chat-backdrop"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}

QList<QPointF> AiChatBackdrop::patternDots(QSize size)
{
    QList<QPointF> dots;
    // A canvas of 75 by 40 gives x = 18, 46 and 74 and only y = 18, so three dots.
    for (int y = kFirstDot; y < size.height(); y += kDotSpacing) {
        for (int x = kFirstDot; x < size.width(); x += kDotSpacing)
            dots.append(QPointF(x, y));
    }
    return dots;
}

void AiChatBackdrop::paintEvent(QPaintEvent *)
{
    const qreal ratio = devicePixelRatioF();
    if (m_pattern.isNull() || m_pattern.deviceIndependentSize().toSize() != size()
        || m_pattern.devicePixelRatio() != ratio) {
        // Allocated in device pixels but painted in logical ones: at ratio 2 a 100 by 50 widget
        // gets a 200 by 100 pixmap.
        m_pattern = QPixmap(size() * ratio);
        m_pattern.setDevicePixelRatio(ratio);
        m_pattern.fill(QColor(0xFFF3F4EE));
        QPainter pattern(&m_pattern);
        pattern.setRenderHint(QPainter::Antialiasing);
        pattern.setPen(Qt::NoPen);
        QColor dot(0xFFCED9CD);
        dot.setAlphaF(0.45f);
        pattern.setBrush(dot);
        for (const QPointF &centre : patternDots(size()))
            pattern.drawEllipse(centre, kDotRadius, kDotRadius);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_pattern);
}
