#include "app/widgets/kit/glass_scaffold.h"

#include "app/widgets/kit/discovery_backdrop.h"
#include "app/widgets/kit/discovery_glass.h"

#include <QPainter>
#include <QResizeEvent>

namespace {

// The page above the backdrop, filled with the scaffold's background colour.
class Page : public QWidget {
public:
    explicit Page(QColor colour)
        : m_colour(colour)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (m_colour.alpha() > 0)
            QPainter(this).fillRect(rect(), m_colour);
    }

private:
    QColor m_colour;
};

} // namespace

GlassScaffold::GlassScaffold(Parts parts, QWidget *parent)
    : QWidget(parent)
    , m_parts(parts)
{
    auto *page = new Page(parts.backgroundColor);
    m_page = page;
    m_backdrop = new DiscoveryBackdrop(page, this);
    // The app bar's glass takes the page's tint: white on a light page, and the dark glass on a dark one, where a
    // white bar would be the one light strip above dark tabs and cards.
    if (parts.appBar != nullptr)
        m_appBarGlass = new DiscoveryGlass(parts.appBar, {.padding = {}, .radius = 0, .blur = true}, page);
    for (QWidget *w : {parts.body, parts.bottomNavigationBar, parts.floatingActionButton}) {
        if (w != nullptr)
            w->setParent(page);
    }
    if (parts.floatingActionButton != nullptr)
        parts.floatingActionButton->raise();
}

void GlassScaffold::resizeEvent(QResizeEvent *event)
{
    m_backdrop->setGeometry(QRect(QPoint(0, 0), event->size()));
    arrange();
    QWidget::resizeEvent(event);
}

void GlassScaffold::arrange()
{
    const int w = width();
    const int h = height();
    int top = 0;
    if (m_appBarGlass != nullptr) {
        const int barHeight = m_parts.appBar->sizeHint().height();
        m_appBarGlass->setGeometry(0, 0, w, barHeight);
        top = barHeight;
    }
    int bottom = h;
    if (QWidget *nav = m_parts.bottomNavigationBar) {
        const int navHeight = nav->hasHeightForWidth() ? nav->heightForWidth(w) : nav->sizeHint().height();
        nav->setGeometry(0, h - navHeight, w, navHeight);
        bottom = h - navHeight;
        nav->raise();
    }
    if (QWidget *body = m_parts.body)
        body->setGeometry(0, top, w, (m_parts.extendBody ? h : bottom) - top);
    if (QWidget *fab = m_parts.floatingActionButton) {
        const QSize size = fab->sizeHint();
        const int x = layoutDirection() == Qt::RightToLeft ? 16 : w - size.width() - 16;
        fab->setGeometry(x, bottom - size.height() - 16, size.width(), size.height());
        fab->raise();
    }
    if (m_appBarGlass != nullptr)
        m_appBarGlass->raise();
}
