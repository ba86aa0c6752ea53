/*
 * Lays four items over a movable pill and keeps both in step with `m_current`. A click goes
 * through `select`, which only reports the choice; the selection moves when the owner calls
 * `setCurrentTab`, which leads to `refresh`, the items' `update` and `placePill`. The pill's
 * position is computed from the track's width, so a resize of the track also places it again.
 */
#include "app/widgets/home/home_root_navigation_bar.h"

#include "app/platform/desktop/reduce_motion.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/home/home_texts.h"
#include "app/services/reader/navigation_sound_service.h"
#include "app/theme/discovery_colors.h"
#include "app/theme/display_settings.h"
#include "app/theme/material_icons.h"
#include "app/widgets/home/home_root_nav_item.h"
#include "app/widgets/kit/discovery_glass.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace {

constexpr int kBarHeight = 64;
constexpr int kGlassPadding = 6;

// The glass pill behind the current item.
class SelectionPill : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const DiscoveryColors colors = DiscoveryColors::of(this);
        QColor fill = colors.glassTint();
        fill.setAlphaF(colors.dark() ? 0.22 : 0.55);
        painter.setBrush(fill);
        painter.setPen(QPen(colors.edge(), 1));
        // The half-pixel inset keeps the one-pixel outline inside the widget, where it would
        // otherwise be cut at the edges.
        const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
    }
};

// The label is a reference, so it may only be bound to a text that outlives this object.
struct TabLook {
    char16_t icon;
    const QString &label;
};

TabLook lookOf(HomeRootTab tab)
{
    switch (tab) {
    case HomeRootTab::Home:
        return {MaterialIcons::school, HomeTexts::tabHome};
    case HomeRootTab::Media:
        return {MaterialIcons::playCircleOutline, HomeTexts::tabMedia};
    case HomeRootTab::Ai:
        return {MaterialIcons::autoAwesome, HomeTexts::tabAi};
    case HomeRootTab::Profile:
        break;
    }
    return {MaterialIcons::personOutline, HomeTexts::tabProfile};
}

} // namespace

// The pill is created before the items, which keeps it below them in the stacking order. The items
// must all be in `m_items` before `refresh` runs, because it updates each of them through `item`.
HomeRootNavigationBar::HomeRootNavigationBar(std::unique_ptr<NavigationSoundService> sound, QWidget *parent)
    : QWidget(parent)
    , m_sound(std::move(sound))
    , m_glass(new DiscoveryGlass(nullptr,
          {.padding = QMargins(kGlassPadding, kGlassPadding, kGlassPadding, kGlassPadding), .radius = 28}, this))
    , m_track(new QWidget)
    , m_pill(new SelectionPill(m_track))
    , m_pillAnimation(m_pill, "geometry")
{
    setObjectName(QStringLiteral("home-root-navigation-bar"));
    m_pill->setObjectName(QStringLiteral("navigation-glass-selection"));
    // The pill is an overlay without a click action of its own, so mouse events pass it by.
    m_pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_pillAnimation.setDuration(kPillMs);
    m_pillAnimation.setEasingCurve(QEasingCurve::OutCubic);
    auto *row = new QHBoxLayout(m_track);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (const HomeRootTab tab : kHomeRootTabs) {
        const TabLook look = lookOf(tab);
        auto *item = new HomeRootNavItem(look.icon, look.label, m_track);
        item->setObjectName(QStringLiteral("home-root-tab-") + homeRootTabName(tab).section(u'.', 1));
        connect(item, &QAbstractButton::clicked, this, [this, tab] { select(tab); });
        row->addWidget(item, 1);
        m_items[homeRootTabIndex(tab)] = item;
    }
    // Installed before the track goes into the glass, so that the sizes the layout gives it later
    // reach `eventFilter`.
    m_track->installEventFilter(this);
    m_glass->setChild(m_track);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_glass);
    setMaximumWidth(kMaxWidth);
    setFixedHeight(kBarHeight + 2 * kGlassPadding);
    refresh();
}

HomeRootNavigationBar::~HomeRootNavigationBar()
{
    // A click still playing stops with the bar.
    if (m_sound)
        GlobalErrorHandler::startGuarded(m_sound->dispose());
}

QSize HomeRootNavigationBar::sizeHint() const
{
    return {kMaxWidth, kBarHeight + 2 * kGlassPadding};
}

// Does not emit `tabSelected`, so the owner can answer that signal by calling this without causing
// a loop.
void HomeRootNavigationBar::setCurrentTab(HomeRootTab tab)
{
    if (tab == m_current)
        return;
    m_current = tab;
    refresh();
}

void HomeRootNavigationBar::refresh()
{
    const DisplaySettings *settings = DisplaySettings::find(this);
    // Set before the pill is placed, since `pillTarget` reads the direction. Without display
    // settings the bar runs left to right.
    setLayoutDirection(settings && settings->useZaze() ? Qt::RightToLeft : Qt::LeftToRight);
    const bool reduceMotion = ReduceMotion::isEnabled();
    for (const HomeRootTab tab : kHomeRootTabs)
        item(tab)->update(tab == m_current, reduceMotion);
    // A bar that is not visible gets its pill put straight into place, so it does not slide when
    // first shown.
    placePill(!reduceMotion && isVisible());
}

// Leaves `m_current` untouched: if the owner does not pass the tab back, the bar keeps showing the
// old one.
void HomeRootNavigationBar::select(HomeRootTab tab)
{
    if (tab == m_current)
        return; // the current tab: no sound, no feedback, no call
    if (m_soundEnabled && m_sound)
        GlobalErrorHandler::startGuarded(m_sound->play());
    if (m_feedback)
        m_feedback();
    emit tabSelected(tab);
}

// Multiplies before dividing so that rounding leaves no gaps between neighbours. With a width of
// 550, index 0 covers 0 to 137 and index 1 covers 137 to 275; right to left, index 0 is mirrored
// to start at 550 - 137 = 413. The divisor 4 has to match the number of tabs.
QRect HomeRootNavigationBar::pillTarget() const
{
    const int width = m_track->width();
    const int index = homeRootTabIndex(m_current);
    // A quarter of the width each; the pixel edges follow the items' own shares.
    const int left = width * index / 4;
    const int right = width * (index + 1) / 4;
    QRect box(left, 0, right - left, m_track->height());
    if (layoutDirection() == Qt::RightToLeft)
        box.moveLeft(width - right);
    return box;
}

void HomeRootNavigationBar::placePill(bool animate)
{
    const QRect target = pillTarget();
    // Stopped first, because a slide still running would overwrite a geometry set directly.
    m_pillAnimation.stop();
    if (!animate || m_pill->geometry().isEmpty()) {
        m_pill->setGeometry(target);
        return;
    }
    // Starts from where the pill is now, so a change in the middle of a slide carries on without a
    // jump.
    m_pillAnimation.setStartValue(m_pill->geometry());
    m_pillAnimation.setEndValue(target);
    m_pillAnimation.start();
}

bool HomeRootNavigationBar::eventFilter(QObject *watched, QEvent *event)
{
    // The track gets its size from the glass's layout; the pill follows it without animating.
    if (watched == m_track && event->type() == QEvent::Resize)
        placePill(false);
    return QWidget::eventFilter(watched, event);
}
