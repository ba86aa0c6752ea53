#include "app/widgets/kit/ai_chat_bubble.h"

#include "app/theme/discovery_colors.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr qreal kRadius = 18;
constexpr qreal kTightRadius = 6;

// The bubble's box: its colours follow the page's look and the side it sits on.
class BubbleBox : public QWidget {
public:
    BubbleBox(bool mine, QWidget *parent)
        : QWidget(parent)
        , m_mine(mine)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const bool dark = DiscoveryColors::isDark(this);
        const QColor fill = m_mine ? (dark ? QColor(0xFF24483A) : QColor(0xFFDCEFE3))
                                   : (dark ? QColor(0xFF232A28) : QColor(0xFFFFFFFF));
        const QColor border = dark ? QColor(255, 255, 255, 20) : QColor(47, 101, 75, 30);
        // The tight corner points at the sender: bottom right for mine in a left-to-right layout.
        const bool tightRight = m_mine == (layoutDirection() == Qt::LeftToRight);
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const qreal bottomLeft = tightRight ? kRadius : kTightRadius;
        const qreal bottomRight = tightRight ? kTightRadius : kRadius;
        QPainterPath path;
        path.moveTo(box.left() + kRadius, box.top());
        path.lineTo(box.right() - kRadius, box.top());
        path.quadTo(box.topRight(), QPointF(box.right(), box.top() + kRadius));
        path.lineTo(box.right(), box.bottom() - bottomRight);
        path.quadTo(box.bottomRight(), QPointF(box.right() - bottomRight, box.bottom()));
        path.lineTo(box.left() + bottomLeft, box.bottom());
        path.quadTo(box.bottomLeft(), QPointF(box.left(), box.bottom() - bottomLeft));
        path.lineTo(box.left(), box.top() + kRadius);
        path.quadTo(box.topLeft(), QPointF(box.left() + kRadius, box.top()));
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(border, 1));
        painter.setBrush(fill);
        painter.drawPath(path);
    }

private:
    bool m_mine;
};

} // namespace

AiChatBubble::AiChatBubble(QWidget *child, bool mine, QWidget *footer, QWidget *parent)
    : QWidget(parent)
    , m_mine(mine)
    , m_box(new BubbleBox(mine, this))
{
    m_box->setObjectName(QStringLiteral("ai-chat-bubble-box"));
    auto *inner = new QVBoxLayout(m_box);
    inner->setContentsMargins(14, 10, 14, 8);
    inner->setSpacing(4);
    inner->addWidget(child);
    if (footer)
        inner->addWidget(footer, 0, Qt::AlignTrailing);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_box->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    if (mine)
        row->addStretch(1);
    row->addWidget(m_box);
    if (!mine)
        row->addStretch(1);
}

void AiChatBubble::resizeEvent(QResizeEvent *event)
{
    m_box->setMaximumWidth(std::max(120, width() * 4 / 5));
    QWidget::resizeEvent(event);
}
