/*
 * Draws a row of text tabs on a glass strip and reports which one is chosen. An inner strip widget
 * paints the labels and takes mouse and wheel input, while the outer bar holds the tab texts and
 * the current index, which the strip reads through a back pointer. Painting, hit testing and
 * scrolling take their boxes from one function, so what is drawn and what can be clicked agree. A
 * release on a tab goes through setCurrentIndex, which repaints the strip and emits the signal.
 */
#include "app/widgets/kit/glass_tab_bar.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"
#include "app/theme/discovery_colors.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/kit_layout.h"
#include "app/widgets/zaze_text/zaze_text_transformer.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
constexpr int kTabHeight = 44;
constexpr int kTabGlassPadding = 4;
constexpr int kCompactTabPadding = 16;
} // namespace

class GlassTabBar::Strip : public QWidget {
public:
    explicit Strip(GlassTabBar *bar)
        : QWidget(nullptr)
        , m_bar(bar)
    {
        setMinimumHeight(kTabHeight);
        setCursor(Qt::PointingHandCursor);
    }

    QFont labelFont() const
    {
        QFont font = this->font();
        font.setFamilies(AppFonts::familiesFor(AppFonts::sans));
        // The size is cut to whole pixels: a scale of 1.3 gives 18.2 and so 18.
        font.setPixelSize(int(14 * KitLayout::textScale()));
        font.setBold(true);
        return font;
    }

    // Transformed on each call and not stored, so the width measured in tabRects belongs to the
    // same text that paintEvent draws.
    QString label(int i) const { return ZazeTextTransformer::transform(this, m_bar->m_tabs[i]); }

    // Each tab's box in the strip, in visual order.
    QList<QRectF> tabRects() const
    {
        QList<QRectF> rects;
        const int n = int(m_bar->m_tabs.size());
        if (n == 0)
            return rects;
        // Equal shares: three tabs on a strip 360 wide get 120 each, at x 0, 120 and 240.
        if (!m_bar->isCompact()) {
            const qreal w = qreal(width()) / n;
            for (int i = 0; i < n; ++i)
                rects += QRectF(i * w, 0, w, height());
        } else {
            const QFontMetricsF metrics(labelFont());
            qreal total = 0;
            QList<qreal> widths;
            for (int i = 0; i < n; ++i) {
                widths += metrics.horizontalAdvance(label(i)) + 2 * kCompactTabPadding;
                total += widths.back();
            }
            // A row that fits is centred and ignores the scroll offset; a longer one starts at
            // minus the offset. Widths adding up to 300 in a strip 340 wide start at 20; a total
            // of 500 scrolled by 60 starts at -60.
            qreal x = total < width() ? (width() - total) / 2 : -m_scroll;
            for (int i = 0; i < n; ++i) {
                rects += QRectF(x, 0, widths[i], height());
                x += widths[i];
            }
        }
        // Right to left, the boxes are mirrored within the strip while the list keeps the order of
        // the tabs, so an index still names the same tab: in a width of 360, a box from 0 to 120
        // moves to 240 to 360.
        if (layoutDirection() == Qt::RightToLeft) {
            for (QRectF &r : rects)
                r.moveLeft(width() - r.right());
        }
        return rects;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const DiscoveryColors colours = DiscoveryColors::of(this);
        const QColor accent = colours.accent();
        const QColor other = colours.secondaryText();
        const QList<QRectF> rects = tabRects();
        painter.setFont(labelFont());
        for (int i = 0; i < rects.size(); ++i) {
            if (i == m_bar->m_current) {
                QPainterPath box;
                box.addRoundedRect(rects[i], 24, 24);
                painter.fillPath(box, withOpacity(accent, 14));
            }
            painter.setPen(i == m_bar->m_current ? accent : other);
            // An equal share can be narrower than a long label: it ends in an ellipsis rather than being cut.
            const QString shown = QFontMetricsF(painter.font())
                                      .elidedText(label(i), Qt::ElideRight, rects[i].width() - kCompactTabPadding);
            // Eliding keeps 16 of the box free. A compact box is its label plus 32, so there the
            // label is never shortened.
            painter.drawText(rects[i], Qt::AlignCenter, shown);
        }
    }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        const QList<QRectF> rects = tabRects();
        for (int i = 0; i < rects.size(); ++i) {
            if (rects[i].contains(event->position()))
                m_bar->setCurrentIndex(i);
        }
    }

    void wheelEvent(QWheelEvent *event) override
    {
        // Equal shares fill the strip exactly, so there is nothing to scroll.
        if (!m_bar->isCompact())
            return;
        const QList<QRectF> rects = tabRects();
        const qreal total = rects.isEmpty() ? 0 : rects.back().right() - rects.front().left();
        // Sideways movement wins; without it a plain vertical wheel moves the row too.
        const qreal delta = event->angleDelta().x() != 0 ? event->angleDelta().x() : event->angleDelta().y();
        m_scroll = qBound<qreal>(0, m_scroll - delta / 4, qMax<qreal>(0, total - width()));
        update();
    }

private:
    GlassTabBar *m_bar;
    qreal m_scroll = 0;
};

GlassTabBar::GlassTabBar(QStringList tabs, QWidget *parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs))
    , m_strip(new Strip(this))
{
    auto *outer = new QVBoxLayout(this);
    // The 8 above and 12 below are counted again in extent(), so the two must change together.
    outer->setContentsMargins(16, 8, 16, 12);
    outer->addWidget(new DiscoveryGlass(m_strip,
        {.padding = {kTabGlassPadding, kTabGlassPadding, kTabGlassPadding, kTabGlassPadding}, .radius = 28, .blur = true}));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(extent());
}

void GlassTabBar::setCurrentIndex(int index)
{
    // The current index is refused as well, so a tap on the selected tab emits nothing.
    if (index < 0 || index >= m_tabs.size() || index == m_current)
        return;
    m_current = index;
    m_strip->update();
    // Emitted after the index is stored, so a slot that asks currentIndex() gets the new tab.
    emit currentChanged(index);
}

bool GlassTabBar::isCompact() const
{
    // The window's width counts, not the bar's own: a narrow bar in a wide window keeps equal
    // shares unless the text is large.
    return KitLayout::tabBarCompact(window()->width(), KitLayout::textScale());
}

int GlassTabBar::extent()
{
    // 44 for the strip, 4 above and below it in the glass, and 8 and 12 outside: 72.
    return kTabHeight + 2 * kTabGlassPadding + 8 + 12;
}

QSize GlassTabBar::sizeHint() const
{
    return {480, extent()};
}

GlassTabHeader::GlassTabHeader(GlassTabBar *tabBar, QWidget *parent)
    : QWidget(parent)
    , m_tabBar(tabBar)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Adding the bar to the layout makes the header its parent, so the header deletes it.
    layout->addWidget(tabBar);
    setFixedHeight(GlassTabBar::extent());
}
