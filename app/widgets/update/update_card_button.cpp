/*
 * Draws three kinds of button with one class, chosen by a kind that is set at construction. The
 * two labelled kinds hold a child text widget and a layout, and the paint code supplies just their
 * background; the close kind has neither and is painted entirely here. Sizing and painting must
 * therefore branch on the kind before touching the label or layout.
 */
#include "app/widgets/update/update_card_button.h"

#include "app/widgets/update/update_card_style.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr qreal kRaisedRadius = 20;

} // namespace

UpdateCardButton::UpdateCardButton(Kind kind, const QString &text, QWidget *parent)
    : QAbstractButton(parent)
    , m_kind(kind)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    if (kind == Kind::Close) {
        // Adds 4 pixels around the icon on each side, which widens the area that takes clicks.
        // Returning early leaves m_label null and the button without a layout.
        setFixedSize(UpdateCardStyle::closeIconSize + 8, UpdateCardStyle::closeIconSize + 8);
        setAccessibleName(text);
        return;
    }
    TextStyle style;
    style.fontSize = 14;
    if (kind == Kind::Raised) {
        style.color = Qt::white;
        style.fontWeight = 700;
    } else {
        style.color = UpdateCardStyle::laterText;
        style.fontWeight = 500;
    }
    m_label = new ZazeText(text, style, this);
    // Without this the label, which covers the middle of the button, would be the target of the
    // mouse events there.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *layout = new QHBoxLayout(this);
    if (kind == Kind::Raised)
        layout->setContentsMargins(20, 10, 20, 10);
    else
        layout->setContentsMargins(12, 10, 12, 10);
    layout->addWidget(m_label);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Computed by hand because QAbstractButton does not derive a hint from its label. A raised button
// whose text measures 80 by 18 becomes 120 by 38, with margins of 20 and 10.
QSize UpdateCardButton::sizeHint() const
{
    if (m_kind == Kind::Close)
        return {UpdateCardStyle::closeIconSize + 8, UpdateCardStyle::closeIconSize + 8};
    const QMargins margins = layout()->contentsMargins();
    const QSize text = m_label->sizeHint();
    return {text.width() + margins.left() + margins.right(), text.height() + margins.top() + margins.bottom()};
}

void UpdateCardButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    switch (m_kind) {
    case Kind::Raised: {
        // A raised button: a faint shadow under the blue pill, darker while pressed.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 40));
        // The shadow starts 1.5 pixels lower and the pill ends 1.5 pixels higher, so a thin strip
        // of shadow shows below the pill while both stay inside the widget.
        painter.drawRoundedRect(box.adjusted(0, 1.5, 0, 0), kRaisedRadius, kRaisedRadius);
        painter.setBrush(isDown() ? UpdateCardStyle::blue.darker(115) : UpdateCardStyle::blue);
        painter.drawRoundedRect(box.adjusted(0, 0, 0, -1.5), kRaisedRadius, kRaisedRadius);
        break;
    }
    // At rest there is no background. Otherwise the text's own colour tints it, with alpha 40
    // while pressed and 20 under the pointer.
    case Kind::Text:
        if (isDown() || underMouse()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(UpdateCardStyle::laterText.red(), UpdateCardStyle::laterText.green(),
                UpdateCardStyle::laterText.blue(), isDown() ? 40 : 20));
            painter.drawRoundedRect(box, 18, 18);
        }
        break;
    case Kind::Close: {
        const QRectF cross = QRectF(0, 0, UpdateCardStyle::closeIconSize, UpdateCardStyle::closeIconSize)
                                 .translated(box.center() - QPointF(10, 10));
        // The inset of 5 on each side makes the diagonals span the icon size less 10, leaving room
        // for the round pen caps.
        const QRectF arms = cross.adjusted(5, 5, -5, -5);
        painter.setPen(QPen(UpdateCardStyle::closeIcon, 2, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(arms.topLeft(), arms.bottomRight());
        painter.drawLine(arms.topRight(), arms.bottomLeft());
        break;
    }
    }
}
