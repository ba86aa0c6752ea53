/*
 * Paints a backdrop from one palette: the gradient first, then two translucent glows over it.
 * setPalette stores new colours and asks for a repaint.
 */
#include "app/widgets/reader/reader_shell_background.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

using namespace Qt::StringLiterals;

ReaderShellBackground::ReaderShellBackground(QWidget *parent)
    : QWidget(parent)
    , m_palette(ReaderPalette::of(false, Qt::white))
{
    setObjectName(u"reader-shell-background"_s);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Hides QWidget's setter of the same name, so a call through a QWidget pointer reaches Qt's own
// instead.
void ReaderShellBackground::setPalette(const ReaderPalette &palette)
{
    m_palette = palette;
    update();
}

void ReaderShellBackground::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QLinearGradient shell(0, 0, 0, height());
    shell.setColorAt(0, m_palette.shellTop);
    shell.setColorAt(1, m_palette.shellBottom);
    painter.fillRect(rect(), shell);
    painter.setRenderHint(QPainter::Antialiasing);
    // The longer side sets the reach: a window of 1000 by 600 gives glows of radius 550.
    const qreal radius = std::max(width(), height()) * 0.55;
    const auto glow = [&](QPointF centre, QColor colour) {
        QRadialGradient gradient(centre, radius);
        gradient.setColorAt(0, colour);
        // Ending in the same colour at alpha 0 changes only the opacity, and past the radius the
        // fill adds nothing.
        QColor clear = colour;
        clear.setAlpha(0);
        gradient.setColorAt(1, clear);
        painter.fillRect(rect(), gradient);
    };
    glow(QPointF(width() * 0.1, height() * 0.08), m_palette.blobTeal);
    glow(QPointF(width() * 0.92, height() * 0.12), m_palette.blobIndigo);
}
