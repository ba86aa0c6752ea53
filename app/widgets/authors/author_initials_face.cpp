/*
 * Paints initials centred on a gradient circle, with everything sized from the widget's current
 * rectangle, so a resize needs no extra work.
 */
#include "app/widgets/authors/author_initials_face.h"

#include "app/theme/app_fonts.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

AuthorInitialsFace::AuthorInitialsFace(QString initials, QWidget *parent)
    : QWidget(parent)
    , m_initials(std::move(initials))
{
    setObjectName(QStringLiteral("author-initials"));
}

void AuthorInitialsFace::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, QColor(0xFF2F654B));
    fill.setColorAt(1, QColor(0xFF173526));
    QPainterPath circle;
    circle.addEllipse(box);
    painter.fillPath(circle, fill);
    // The shipped serif stands in for the Georgia face, which the program may not ship.
    QFont font(AppFonts::serif);
    font.setBold(true);
    // The text is 36% of the height, cut to whole pixels and at least 8: a height of 60 gives 21,
    // while 20 would give 7 and gets 8. The minimum also keeps the size valid at height 0.
    font.setPixelSize(std::max(8, int(box.height() * 0.36)));
    painter.setFont(font);
    painter.setPen(QColor(0xFFF6EBD2));
    painter.drawText(box, Qt::AlignCenter, ZazeTextTransformer::transform(this, m_initials));
}
