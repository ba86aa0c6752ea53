/*
 * Draws small pieces of the chat: a round avatar, a tappable chip, a centred date label and a
 * quota pill. The avatar, chip and quota pill paint their own background and let child widgets
 * draw the icon and text over it; the date label gets its fill from a style sheet.
 */
#include "app/widgets/ai_hub/ai_chat_widgets.h"

#include "app/theme/material_icons.h"
#include "app/theme/text_style.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace {

TextStyle chipLabelStyle(const QColor &color)
{
    TextStyle style;
    style.fontSize = 13;
    style.fontWeight = 600;
    style.color = color;
    return style;
}

} // namespace

AiChatAvatar::AiChatAvatar(int size, QWidget *parent)
    : QWidget(parent)
    , m_size(size)
{
    setFixedSize(size, size);
    // The icon is placed by hand, without a layout, which works because the avatar's size is
    // fixed. In an avatar of 40 the icon is asked for at 19.2; if its hint is 20 wide, it sits at
    // 10, 10.
    auto *sparkle = new MaterialIcon(MaterialIcons::autoAwesome, size * 0.48, Qt::white, this);
    const int side = sparkle->sizeHint().width();
    sparkle->setGeometry((size - side) / 2, (size - side) / 2, side, side);
}

void AiChatAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(AiChatColors::accent);
    painter.drawEllipse(QRectF(0, 0, m_size, m_size));
}

AiChatActionChip::AiChatActionChip(
    const QString &label, char16_t icon, std::function<void()> onTap, bool selected, QWidget *parent)
    : QAbstractButton(parent)
    , m_onTap(std::move(onTap))
    , m_icon(new MaterialIcon(icon, 16, AiChatColors::accent, this))
    , m_label(new ZazeText(label, chipLabelStyle(AiChatColors::darkText), this))
{
    setCheckable(true);
    setChecked(selected);
    setText(label);
    setAccessibleName(label);
    // A chip made without a handler is disabled and keeps the arrow cursor, so it serves as a
    // plain label.
    setEnabled(bool(m_onTap));
    setCursor(m_onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap();
    });
    // Label and icon lie over the button and would otherwise be the target of the mouse; passing
    // events through lets the whole chip take the press.
    m_label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // One line in either script: the chip takes the label's width (the Zaze face is measured a hair narrower
    // than it draws, and a wrapping label broke the word onto a second line).
    m_label->setSoftWrap(false);
    m_icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 7, 14, 7);
    row->setSpacing(6);
    row->addWidget(m_icon);
    row->addWidget(m_label, 1);
    applyColours();
}

// Colours the icon and label for the checked state, while paintEvent reads the same state for the
// fill. The constructor calls it after setChecked, so that a chip made as selected starts out
// white on the accent colour.
void AiChatActionChip::applyColours()
{
    const bool on = isChecked();
    m_icon->setColor(on ? QColor(Qt::white) : AiChatColors::accent);
    m_label->setBaseStyle(chipLabelStyle(on ? QColor(Qt::white) : AiChatColors::darkText));
    update();
}

// The layout's margins, icon and label decide the size, and the fixed policy holds the chip to it.
// The layout must therefore be installed before anyone asks.
QSize AiChatActionChip::sizeHint() const
{
    return layout()->sizeHint();
}

void AiChatActionChip::paintEvent(QPaintEvent *)
{
    const bool on = isChecked();
    // A 1 pixel pen is centred on its path, so the half-pixel inset keeps the border inside the
    // widget. A chip of 100 by 30 gives a box of 99 by 29 and a corner radius of 14.5, which makes
    // the ends half circles.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(on ? AiChatColors::accent : QColor(0xFFDCE3D9), 1));
    painter.setBrush(on ? AiChatColors::accent : QColor(Qt::white));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    if (isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 20));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
}

AiChatDateLabel::AiChatDateLabel(const QString &label, QWidget *parent)
    : QWidget(parent)
{
    TextStyle style;
    style.fontSize = 12;
    style.color = AiChatColors::mutedText;
    auto *pill = new QWidget(this);
    pill->setObjectName(QStringLiteral("ai-chat-date-pill"));
    pill->setAttribute(Qt::WA_StyledBackground);
    pill->setStyleSheet(QStringLiteral("#ai-chat-date-pill { background: #E7EBE2; border-radius: 11px; }"));
    auto *inner = new QHBoxLayout(pill);
    inner->setContentsMargins(10, 3, 10, 3);
    inner->addWidget(new ZazeText(label, style));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 4, 0, 4);
    // Equal stretches on both sides keep the pill at its own width in the middle of the row.
    row->addStretch(1);
    row->addWidget(pill);
    row->addStretch(1);
}

QuotaPill::QuotaPill(char16_t icon, const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
{
    TextStyle style;
    style.fontSize = 12;
    style.fontWeight = 600;
    style.color = AiChatColors::darkText;
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 5, 12, 5);
    row->setSpacing(5);
    row->addWidget(new MaterialIcon(icon, 14, AiChatColors::accent));
    auto *text = new ZazeText(label, style);
    // One line in either script, as the chips.
    text->setSoftWrap(false);
    row->addWidget(text);
    // The pill may become narrower than its hint but does not grow beyond it, so spare room in a
    // row goes elsewhere.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void QuotaPill::paintEvent(QPaintEvent *)
{
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0xFFD7E3F4), 1));
    painter.setBrush(QColor(0xFFF4F7FD));
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}
