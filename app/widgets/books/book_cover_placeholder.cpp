/*
 * Paints a rounded box with a book icon in its centre, in colours chosen from the kind fixed at
 * construction and from the dark mode setting read at each paint.
 */
#include "app/widgets/books/book_cover_placeholder.h"

#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/books/book_glyph.h"

#include <QPainterPath>

BookCoverPlaceholder::BookCoverPlaceholder(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    setObjectName(kind == Kind::Loading ? QStringLiteral("bookCoverLoading") : QStringLiteral("bookCoverPlaceholder"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void BookCoverPlaceholder::paintEvent(QPaintEvent *)
{
    // Without display settings to be found from this widget, the light colours are used.
    const DisplaySettings *settings = DisplaySettings::find(this);
    const bool dark = settings != nullptr && settings->isDarkMode();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), 8, 8);
    const bool loading = m_kind == Kind::Loading;
    QColor fill = dark ? QColor(0x3A, 0x3E, 0x46) : QColor(0xE0, 0xE0, 0xE0);
    QColor ink = dark ? QColor(0x9E, 0x9E, 0x9E) : QColor(0x9E, 0x9E, 0x9E);
    // While loading, box and icon are both drawn at half opacity, so whatever lies behind shows
    // through.
    if (loading) {
        fill.setAlphaF(0.5);
        ink.setAlphaF(0.5);
    }
    painter.fillPath(box, fill);
    paintBookGlyph(
        painter, QRectF(rect()), loading ? MaterialIcons::menuBook : MaterialIcons::book, loading ? 22 : 24, ink);
}
