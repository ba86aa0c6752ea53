/*
 * Places a title and equally wide actions on a centred glass card by hand. arrange() holds the
 * whole geometry: heightForWidth() runs it only to measure, resizeEvent() to move the widgets.
 * KitLayout decides from the inner width and the text scale whether the title stands above the
 * actions or beside them, and how wide each action is.
 */
#include "app/widgets/kit/glass_action_bar.h"

#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/kit_layout.h"

#include <QResizeEvent>

namespace {
constexpr int kLeft = 16, kRight = 16, kTop = 8, kBottom = 14;
constexpr int kMaxWidth = 1100;
constexpr int kGlassPadding = 16;
constexpr int kGap = 10;
} // namespace

GlassActionBar::GlassActionBar(QWidget *title, QList<QWidget *> actions, QWidget *parent)
    : QWidget(parent)
    , m_title(title)
    , m_actions(std::move(actions))
{
    // The glass has no layout of its own: the bar places the title and the actions in it.
    auto *glass = new DiscoveryGlass(nullptr, {.padding = {}, .radius = 28, .blur = true}, this);
    m_glass = glass;
    title->setParent(glass);
    for (QWidget *action : m_actions)
        action->setParent(glass);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

qreal GlassActionBar::innerWidth(int outerWidth) const
{
    // An outer width of 1200 leaves 1168, is capped at 1100 and gives 1068 inside the padding.
    // Very narrow widths end at 0, never below.
    const int glassWidth = qMin(kMaxWidth, outerWidth - kLeft - kRight);
    return qMax(0, glassWidth - 2 * kGlassPadding);
}

bool GlassActionBar::isCompact() const
{
    return KitLayout::actionBarCompact(innerWidth(width()), KitLayout::textScale());
}

qreal GlassActionBar::actionWidth() const
{
    return KitLayout::actionWidth(innerWidth(width()), int(m_actions.size()), KitLayout::textScale());
}

int GlassActionBar::arrange(int width, bool apply) const
{
    const qreal inner = innerWidth(width);
    const int glassWidth = int(inner) + 2 * kGlassPadding;
    const bool compact = KitLayout::actionBarCompact(inner, KitLayout::textScale());
    const int each = int(KitLayout::actionWidth(inner, int(m_actions.size()), KitLayout::textScale()));
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // Takes x from the start edge and mirrors it inside the glass for right-to-left: on a glass
    // 500 wide, a widget 100 wide at x 16 lands at 384. While only measuring it does nothing.
    auto place = [&](QWidget *w, int x, int y, int wWidth, int h) {
        if (apply)
            w->setGeometry(rtl ? glassWidth - x - wWidth : x, y, wWidth, h);
    };

    // The actions wrap in a row of `rowWidth`, 10 apart both ways.
    const int rowWidth = compact ? int(inner) : int(0.65 * inner);
    // Returns the height of all rows, whether or not the actions are moved, because the card's
    // height depends on it.
    auto arrangeActions = [&](int left, int top) {
        int x = 0, y = 0, rowHeight = 0;
        for (QWidget *action : m_actions) {
            const int h = action->hasHeightForWidth() ? action->heightForWidth(each) : action->sizeHint().height();
            // The first action of a row never wraps, however narrow the row. With a row of 300 and
            // actions of 100, the third would end at 320 and starts a new row.
            if (x > 0 && x + each > rowWidth) {
                x = 0;
                y += rowHeight + kGap;
                rowHeight = 0;
            }
            place(action, left + x, top + y, each, h);
            x += each + kGap;
            rowHeight = qMax(rowHeight, h);
        }
        return y + rowHeight;
    };

    int contentHeight = 0;
    if (compact) {
        const int titleHeight
            = m_title->hasHeightForWidth() ? m_title->heightForWidth(int(inner)) : m_title->sizeHint().height();
        place(m_title, kGlassPadding, kGlassPadding, int(inner), titleHeight);
        const int actionsHeight = arrangeActions(kGlassPadding, kGlassPadding + titleHeight + 12);
        contentHeight = titleHeight + 12 + actionsHeight;
    } else {
        // An inner width of 1000 gives the actions 650 and, after the gap of 16, the title 334.
        const int titleWidth = qMax(0, int(inner) - rowWidth - 16);
        const int titleHeight
            = m_title->hasHeightForWidth() ? m_title->heightForWidth(titleWidth) : m_title->sizeHint().height();
        const int actionsHeight = arrangeActions(kGlassPadding + titleWidth + 16, kGlassPadding);
        contentHeight = qMax(titleHeight, actionsHeight);
        // The title comes last here: centring it needs the content height, which is known only
        // once the actions are arranged. The actions themselves start at the top.
        place(m_title, kGlassPadding, kGlassPadding + (contentHeight - titleHeight) / 2, titleWidth, titleHeight);
    }
    const int glassHeight = contentHeight + 2 * kGlassPadding;
    // The glass is placed in the bar's coordinates, the title and actions in the glass's. At an
    // outer width of 1200 the capped card starts at x 50.
    if (apply)
        m_glass->setGeometry((width - glassWidth) / 2, kTop, glassWidth, glassHeight);
    return kTop + glassHeight + kBottom;
}

int GlassActionBar::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize GlassActionBar::sizeHint() const
{
    // 800 is only a nominal width, with the height that belongs to it; the real height follows
    // from heightForWidth().
    return {800, heightForWidth(800)};
}

void GlassActionBar::resizeEvent(QResizeEvent *event)
{
    arrange(event->size().width(), true);
    QWidget::resizeEvent(event);
}
