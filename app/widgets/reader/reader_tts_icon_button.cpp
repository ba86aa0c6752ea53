/*
 * Draws a round button by hand: a glyph from the icon font, over a tinted disc while hovered or
 * pressed. paintEvent replaces QToolButton's drawing altogether, so an inherited icon, text or
 * frame would not show.
 */
#include "app/widgets/reader/reader_tts_icon_button.h"

#include "app/theme/app_fonts.h"

#include <QPainter>

ReaderTtsIconButton::ReaderTtsIconButton(
    char16_t icon, qreal size, QColor colour, const QString &tooltip, std::function<void()> onTap, QWidget *parent)
    : QToolButton(parent)
    , m_icon(icon)
    , m_size(size)
    , m_colour(colour)
{
    AppFonts::ensureRoleSubstitutions();
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    // Leaves 6 pixels on each side of the glyph: a size of 22 gives a button of 34.
    setFixedSize(int(size) + 12, int(size) + 12);
    // Without an action nothing is connected, and a click has no effect.
    if (onTap)
        connect(this, &QToolButton::clicked, this, [onTap] { onTap(); });
}

void ReaderTtsIconButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse() || isDown()) {
        QColor hover = m_colour;
        hover.setAlphaF(isDown() ? 0.18f : 0.1f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(hover);
        painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
    QFont font;
    font.setFamilies(AppFonts::familiesFor(AppFonts::icons));
    // A font's pixel size must be above zero, so a size that rounds to 0 becomes 1.
    font.setPixelSize(qMax(1, qRound(m_size)));
    painter.setFont(font);
    QColor ink = m_colour;
    if (!isEnabled())
        ink.setAlphaF(0.38f);
    painter.setPen(ink);
    painter.drawText(QRectF(rect()), Qt::AlignCenter, QString(QChar(m_icon)));
}
