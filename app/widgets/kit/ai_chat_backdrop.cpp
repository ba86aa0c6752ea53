#include "app/widgets/kit/ai_chat_backdrop.h"

#include "app/theme/discovery_colors.h"

#include <QPainter>
#include <QVBoxLayout>

namespace {

// The pattern's cell; every other cell holds a ring instead of a dot.
constexpr int kPatternCell = 28;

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

void AiChatBackdrop::paintEvent(QPaintEvent *)
{
    const bool dark = DiscoveryColors::isDark(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), dark ? QColor(0xFF161C1A) : QColor(0xFFF3F6F2));
    const QColor ink = dark ? QColor(255, 255, 255, 14) : QColor(47, 101, 75, 22);
    painter.setPen(Qt::NoPen);
    for (int row = 0; row * kPatternCell < height() + kPatternCell; ++row) {
        for (int column = 0; column * kPatternCell < width() + kPatternCell; ++column) {
            const QPointF centre(column * kPatternCell + (row % 2 ? kPatternCell / 2.0 : 0), row * kPatternCell);
            if ((row + column) % 3 == 0) {
                painter.setPen(QPen(ink, 1.2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(centre, 3.5, 3.5);
                painter.setPen(Qt::NoPen);
            } else {
                painter.setBrush(ink);
                painter.drawEllipse(centre, 1.6, 1.6);
            }
        }
    }
}
