/*
 * Provides the glass look shared by the songs widgets: a panel that paints the blurred backdrop
 * behind it, a button with a fading fill, and helpers that make and clear content. A panel looks
 * up its parents for a SongsBackdropSource and copies the part of its image that lies beneath the
 * panel. A button paints its fill from its own fields and, during a fade, blends it with the look
 * handed to fadeFrom(). The helpers return widgets without a parent, which the caller has to place
 * in a layout or under a widget.
 */
#include "app/widgets/songs/songs_glass.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/zaze_text/script_texts.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace Qt::StringLiterals;

namespace songsColors {

// Opacity runs from 0 to 1; white(0.2) has an alpha of 51 out of 255.
QColor white(qreal opacity)
{
    QColor color(Qt::white);
    color.setAlphaF(float(opacity));
    return color;
}

} // namespace songsColors

SongsFrostedPanel::SongsFrostedPanel(Look look, QWidget *parent)
    : QWidget(parent)
    , m_look(look)
    , m_column(new QVBoxLayout(this))
{
    m_column->setContentsMargins(look.insets);
    m_column->setSpacing(10);
    setAttribute(Qt::WA_StyledBackground, false);
}

SongsFrostedPanel::SongsFrostedPanel()
    : SongsFrostedPanel(Look {})
{
}

void SongsFrostedPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Moving the box in by half a pixel centres the 1 px border on whole pixels, so its straight
    // edges stay sharp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The nearest source above wins, and the search ends there even if its image is still null.
    // The cast goes through dynamic_cast because the interface is not itself a QWidget.
    for (QWidget *above = parentWidget(); above; above = above->parentWidget()) {
        auto *source = dynamic_cast<SongsBackdropSource *>(above);
        if (!source)
            continue;
        const QImage &behind = source->behindGlass();
        if (!behind.isNull()) {
            QPainterPath glass;
            glass.addRoundedRect(box, m_look.radius, m_look.radius);
            painter.save();
            painter.setClipPath(glass);
            // mapTo() needs the backdrop widget to be an ancestor of this panel. A panel of 300 by
            // 200 at (40, 100) copies exactly that rectangle to its own origin. The position is
            // read at paint time, so a panel that moves over the backdrop needs a repaint to match
            // it.
            painter.drawImage(QPoint(0, 0), behind, QRect(mapTo(source->backdropWidget(), QPoint(0, 0)), size()));
            painter.restore();
        }
        break;
    }
    painter.setPen(QPen(m_look.border.value_or(songsColors::white(0.20)), 1.0));
    // The tint goes over the backdrop, and without a backdrop it is all the panel shows besides
    // its border.
    painter.setBrush(m_look.tint.value_or(songsColors::white(0.10)));
    painter.drawRoundedRect(box, m_look.radius, m_look.radius);
}

SongsButton::SongsButton(QWidget *parent)
    : QAbstractButton(parent)
    , m_row(new QHBoxLayout(this))
    , m_fill(songsColors::white(0.12))
    , m_border(songsColors::white(0.22))
{
    m_row->setContentsMargins(12, 7, 12, 7);
    m_row->setSpacing(6);
    setCursor(Qt::PointingHandCursor);
    // Rows and banners may be narrower than their content, whose texts then end in an ellipsis.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void SongsButton::setLook(QColor fill, QColor border, qreal radius)
{
    m_fill = fill;
    // Drops an earlier gradient, so setGradient() has to be called after setLook() to have an
    // effect.
    m_gradientEnd.reset();
    m_border = border;
    m_radius = radius;
    update();
}

// Replaces the fill only; border and radius stay as setLook() left them.
void SongsButton::setGradient(QColor from, QColor to)
{
    m_fill = from;
    m_gradientEnd = to;
    update();
}

void SongsButton::addToRow(QWidget *child)
{
    m_row->addWidget(child);
}

QSize SongsButton::sizeHint() const
{
    return m_row->sizeHint();
}

// Meant for a button that replaces another: take fill() from the old one, give the new one its
// look, then pass the old fill here. The button's own look is not touched, only blended in.
void SongsButton::fadeFrom(Fill from, std::chrono::milliseconds duration)
{
    // Returning before m_fadingFrom is set makes the button paint its own look at full strength
    // straight away.
    if (ReduceMotion::isEnabled() || duration <= std::chrono::milliseconds(0))
        return;
    m_fadingFrom = std::move(from);
    // Set before the animation's first tick, so a paint in between shows the old look and not the
    // new one.
    m_fade = 0;
    if (!m_fadeAnimation) {
        m_fadeAnimation = new QVariantAnimation(this);
        connect(m_fadeAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_fade = value.toReal();
            update();
        });
        connect(m_fadeAnimation, &QVariantAnimation::finished, this, [this] {
            // Dropping the old look ends the blend, and paintEvent() goes back to a single fill.
            m_fadingFrom.reset();
            m_fade = 1;
            update();
        });
    }
    // Stopping a fade part-way doesn't emit finished, so the look stored above survives into the
    // new run.
    m_fadeAnimation->stop();
    m_fadeAnimation->setStartValue(0.0);
    m_fadeAnimation->setEndValue(1.0);
    m_fadeAnimation->setDuration(int(duration.count()));
    m_fadeAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    m_fadeAnimation->start();
}

// Uses the button's current radius for either look, as Fill carries none; during a fade the old
// colours therefore appear in the new shape. The opacity is set by the caller.
void SongsButton::paintFill(QPainter &painter, const Fill &look, const QRectF &box) const
{
    if (look.gradientEnd) {
        QLinearGradient gradient(box.topLeft(), box.topRight());
        gradient.setColorAt(0, look.fill);
        gradient.setColorAt(1, *look.gradientEnd);
        painter.setBrush(gradient);
    } else {
        painter.setBrush(look.fill);
    }
    painter.setPen(QPen(look.border, 1.0));
    painter.drawRoundedRect(box, m_radius, m_radius);
}

void SongsButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal base = isEnabled() ? 1.0 : 0.6;
    if (m_fadingFrom && m_fade < 1) {
        // The two looks are weighted to add up to the base. A quarter of the way through, an
        // enabled button paints the old at 0.75 and the new at 0.25; a disabled one, at 0.6,
        // paints 0.45 and 0.15.
        painter.setOpacity(base * (1 - m_fade));
        paintFill(painter, *m_fadingFrom, box);
    }
    painter.setOpacity(base * (m_fadingFrom ? m_fade : 1.0));
    paintFill(painter, Fill {m_fill, m_gradientEnd, m_border}, box);
}

namespace songsUi {

ZazeText *text(const QString &text, qreal size, int weight, QColor color, std::optional<int> maxLines)
{
    TextStyle style;
    style.fontSize = size;
    style.fontWeight = weight;
    style.color = color;
    auto *label = new ZazeText(text, style);
    // Long texts wrap or end in an ellipsis rather than widen the page.
    label->setMinimumWidth(1);
    // No value means no line limit, in which case the text wraps freely and the ellipsis below is
    // not set.
    label->setMaxLines(maxLines);
    if (maxLines)
        label->setOverflow(RichTextLayout::Overflow::Ellipsis);
    return label;
}

QLabel *label(const QString &text, qreal size, int weight, QColor color)
{
    auto *label = new QLabel;
    // Song data and captions are shown literally, even if they contain something that looks like
    // markup.
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(qRound(size));
    font.setWeight(QFont::Weight(weight));
    label->setFont(font);
    // A style sheet rather than the palette: the application's theme styles labels for its own pages.
    label->setStyleSheet(u"color: "_s + color.name(QColor::HexArgb) + u"; background: transparent;"_s);
    // The label has no parent yet, so the script of its surroundings is applied only by a later
    // ScriptTexts::refresh() on a widget above it.
    ScriptTexts::setText(label, text);
    return label;
}

QLabel *plain(const QString &text, qreal size, QColor color, bool bold)
{
    auto *label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(qRound(size));
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(u"color: "_s + color.name(QColor::HexArgb) + u"; background: transparent;"_s);
    // Digits and codes read left to right in both scripts.
    label->setLayoutDirection(Qt::LeftToRight);
    return label;
}

MaterialIcon *icon(char16_t glyph, qreal size, QColor color)
{
    auto *icon = new MaterialIcon(glyph, size, color);
    icon->setFixedSize(icon->sizeHint());
    return icon;
}

void clear(QLayout *layout)
{
    // takeAt() hands over ownership of the item, so each one has to be deleted here. It returns
    // null once the layout is empty, which ends the loop.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            // A layout item doesn't own its widget, hence the two deletes. The widget goes at once
            // and not through deleteLater(), so old content is gone before the caller adds new;
            // pointers to it must be dropped.
            delete widget;
            delete item;
        } else if (QLayout *inner = item->layout()) {
            // A nested layout is its own item, and its widgets belong to the widget above it.
            clear(inner);
            // This frees the item as well, so item must not be deleted again.
            delete inner;
        } else {
            delete item;
        }
    }
}

QWidget *sideways(QWidget *content)
{
    auto *area = new QScrollArea;
    area->setWidget(content);
    // The content keeps its natural width instead of being squeezed into the area, and that
    // overflow is what scrolls.
    area->setWidgetResizable(false);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setAttribute(Qt::WA_TranslucentBackground);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    content->adjustSize();
    // Height is measured once, here, so the content has to be filled before the call; content that
    // grows taller later would be cut off.
    area->setFixedHeight(content->sizeHint().height());
    return area;
}

} // namespace songsUi
