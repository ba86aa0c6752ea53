/*
 * Draws what the circles controller holds: a loading row, a card of circles, or nothing. The
 * controller's changed signal leads to rebuild, which switches between the cards, refreshes the
 * texts and the button, and replaces the circles only when the response version has moved on. In
 * return the section tells the controller whether it is on screen and passes on the window's
 * lifecycle state. Opening a profile cancels the rotation and schedules it again once the profile
 * is closed. A change between dark and light discards both cards and builds them anew from the
 * same controller state.
 */
#include "app/widgets/authors/author_circles_section.h"

#include "app/controllers/navigation/destinations.h"
#include "app/platform/desktop/reduce_motion.h"
#include "app/services/authors/author_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/services/startup/app_lifecycle_listener.h"
#include "app/services/startup/window_lifecycle_watcher.h"
#include "app/theme/material_icons.h"
#include "app/widgets/authors/author_circles_grid.h"
#include "app/widgets/authors/author_fade_overlay.h"
#include "app/widgets/authors/author_tint_box.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/zaze_text/zaze_text.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The picture loader and the controller are set up from m_dependencies, not from the moved-from
// parameter, so that member has to stay declared before them.
AuthorCirclesSection::AuthorCirclesSection(AuthorCirclesSectionDependencies dependencies,
    std::optional<QString> categoryScope, QList<BookModel> books, QMargins margin, QWidget *parent)
    : QWidget(parent)
    , m_dependencies(std::move(dependencies))
    , m_pictures(m_dependencies.pictures ? *m_dependencies.pictures : PictureSourceLoader::shared())
    , m_margin(margin)
    , m_controller(new AuthorCirclesController(
          {m_dependencies.clock, m_dependencies.fetchCircles, [this] { return isOnScreen(); }},
          std::move(categoryScope), std::move(books), this))
{
    setObjectName(u"author-circles-section"_s);
    // Both card builders take their colours from m_dark, so it is read before they run.
    m_dark = DiscoveryColors::isDark(this);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    buildLoadingCard();
    buildCirclesCard();
    // Connected before initState, so a change signalled while the controller starts is not missed.
    // The rebuild that follows draws the first state even if nothing was signalled.
    connect(m_controller, &AuthorCirclesController::changed, this, &AuthorCirclesSection::rebuild);
    m_controller->initState(AppLifecycleState::Resumed);
    rebuild();
}

AuthorCirclesSection::~AuthorCirclesSection()
{
    // The controller is a child and is deleted only by the base class destructor, after this
    // class's members are gone. Its on-screen callback uses this section, so it is disposed of
    // while the section is still whole.
    m_controller->dispose();
}

// Nothing is redrawn here; the cards follow when the controller signals a change.
void AuthorCirclesSection::setInputs(std::optional<QString> categoryScope, QList<BookModel> books)
{
    m_controller->didUpdateWidget(std::move(categoryScope), std::move(books));
}

// Runs at construction and again after a colour change. The card is only added to the layout here;
// rebuild decides whether it is seen.
void AuthorCirclesSection::buildLoadingCard()
{
    const DiscoveryColors colors(m_dark);
    auto *row = new QWidget;
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto *spinner = new BusyRing(colors.accent(), 2, row);
    spinner->setFixedSize(18, 18);
    line->addWidget(spinner, 0, Qt::AlignVCenter);
    auto *text = new ZazeText(AuthorTexts::loading, TextStyle {.color = colors.secondaryText(), .fontSize = 10}, row);
    line->addWidget(text, 1, Qt::AlignVCenter);
    m_loadingCard = new DiscoveryGlass(row, DiscoveryGlassOptions {.padding = {16, 14, 16, 14}, .blur = false}, this);
    m_loadingCard->setObjectName(u"author-circles-loading"_s);
    layout()->addWidget(m_loadingCard);
}

// Points the title, pool line, button, busy ring and grid members at new widgets with no content
// yet, so a rebuild has to follow. That rebuild fills the grid only if m_shownVersion differs from
// the controller's version.
void AuthorCirclesSection::buildCirclesCard()
{
    const DiscoveryColors colors(m_dark);
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_title = new ZazeText(
        QString(), TextStyle {.color = colors.text(), .fontSize = 13, .fontWeight = QFont::Bold}, content);
    m_title->setObjectName(u"author-circles-title"_s);
    m_poolLine = new ZazeText(QString(), TextStyle {.color = colors.secondaryText(), .fontSize = 9}, content);
    m_poolLine->setObjectName(u"author-circles-pool"_s);
    texts->addWidget(m_title);
    texts->addWidget(m_poolLine);
    header->addLayout(texts, 1);

    m_nextSet = new QPushButton(content);
    m_nextSet->setObjectName(u"author-circles-next"_s);
    m_nextSet->setCursor(Qt::PointingHandCursor);
    QColor tint = colors.accent();
    tint.setAlphaF(0.14);
    m_nextSet->setStyleSheet(u"QPushButton { background: transparent; border: none; }"_s);
    // The tinted face fills the button and holds the icon (or its spinner) and the label, so the label follows
    // the script; the button is as large as its row, also after the label changes script.
    auto *face = new AuthorTintBox(tint, 14, m_nextSet);
    face->setObjectName(u"author-circles-next-face"_s);
    face->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto *outer = new QHBoxLayout(m_nextSet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(face);
    auto *buttonRow = new QHBoxLayout(face);
    buttonRow->setContentsMargins(8, 5, 12, 5);
    buttonRow->setSpacing(4);
    auto *icon = new MaterialIcon(MaterialIcons::autorenew, 16, colors.accent(), face);
    icon->setObjectName(u"author-circles-next-icon"_s);
    // Shares the row with the icon; rebuild shows one of the two, depending on whether a rotation
    // is running.
    m_nextSetBusy = new BusyRing(colors.accent(), 2, face);
    m_nextSetBusy->setObjectName(u"author-circles-next-busy"_s);
    m_nextSetBusy->setFixedSize(14, 14);
    auto *label = new ZazeText(AuthorTexts::nextSet,
        TextStyle {.color = colors.accent(), .fontSize = 9.5, .fontWeight = QFont::DemiBold}, face);
    label->setSoftWrap(false);
    // Clicks pass through the parts and the face to the button below, which would otherwise not
    // see them.
    for (QWidget *part : std::initializer_list<QWidget *> {icon, m_nextSetBusy, label}) {
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
        buttonRow->addWidget(part, 0, Qt::AlignVCenter);
    }
    connect(m_nextSet, &QPushButton::clicked, this,
        [this] { GlobalErrorHandler::startGuarded(m_controller->loadCircles(true)); });
    header->addWidget(m_nextSet, 0, Qt::AlignTop);
    column->addLayout(header);

    m_grid = new AuthorCirclesGrid(content);
    column->addWidget(m_grid);
    m_card = new DiscoveryGlass(content, DiscoveryGlassOptions {.padding = {14, 14, 14, 16}, .blur = false}, this);
    m_card->setObjectName(u"author-circles-card"_s);
    layout()->addWidget(m_card);
}

// May run any number of times for the same state. Busy changes only touch the button, so the
// circles and the portraits they have loaded stay as they are.
void AuthorCirclesSection::rebuild()
{
    const QList<AuthorCircleItem> authors = m_controller->shownAuthors();
    const bool loadingRow = authors.isEmpty() && m_controller->isLoading();
    m_loadingCard->setVisible(loadingRow);
    m_card->setVisible(!authors.isEmpty());
    // With nothing to show the section takes no space, its margin included.
    layout()->setContentsMargins(authors.isEmpty() && !loadingRow ? QMargins() : m_margin);
    if (authors.isEmpty())
        return;
    // Read without a check: the controller must have a response whenever it reports authors, and
    // the return above covers the case of none.
    const AuthorCirclesResponse &response = *m_controller->response();
    m_title->setText(response.displayTitle.isEmpty() ? AuthorTexts::writers : response.displayTitle);
    m_poolLine->setText(AuthorTexts::poolLine(response.totalAuthorsInPool));
    const bool rotating = m_controller->isRotating();
    m_nextSet->setEnabled(!rotating);
    m_nextSet->findChild<MaterialIcon *>(u"author-circles-next-icon"_s)->setVisible(!rotating);
    m_nextSetBusy->setVisible(rotating);
    // Version 0 stands for a grid that has shown nothing yet, so going from 0 to 3 fills it
    // without a fade, while going from 3 to 4 fades. The fade comes before showCircles because it
    // takes its picture of the old circles, which are replaced there.
    if (m_shownVersion != m_controller->responseVersion()) {
        if (m_shownVersion != 0)
            crossFade();
        m_shownVersion = m_controller->responseVersion();
        showCircles(authors);
    }
}

// The tiles are made without a parent and the grid takes them over. Each tap handler keeps its own
// copy of the item, so it does not depend on the controller's list, which may have changed by
// then.
void AuthorCirclesSection::showCircles(const QList<AuthorCircleItem> &authors)
{
    const DiscoveryColors colors(m_dark);
    QList<AuthorCircleTile *> tiles;
    for (const AuthorCircleItem &item : authors) {
        tiles += new AuthorCircleTile(
            item, colors, [this, item] { GlobalErrorHandler::startGuarded(openAuthorProfile(item)); },
            m_dependencies.resolveAvatar, m_pictures);
    }
    m_grid->setTiles(std::move(tiles));
}

void AuthorCirclesSection::crossFade()
{
    // With reduced motion, or with no visible grid to take a picture of, the new set simply
    // replaces the old one.
    if (ReduceMotion::isEnabled() || !m_grid->isVisible() || m_grid->size().isEmpty())
        return;
    // The old set, as drawn, fades out over the new one.
    new AuthorFadeOverlay(m_grid->grab(), std::chrono::milliseconds(kFadeMs), m_grid);
}

// The item is taken by value because the coroutine goes on after its caller has returned, possibly
// after the tapped tile has been replaced.
QCoro::Task<> AuthorCirclesSection::openAuthorProfile(AuthorCircleItem item)
{
    QPointer<AuthorCirclesSection> self = this;
    m_controller->cancelRotation();
    // Gathered before the wait, while the section and its controller are sure to exist.
    const AuthorProfileOpening opening {item.name, item.avatarUrl, m_controller->category(), m_controller->books()};
    const auto open = m_dependencies.openProfile; // the section may go while the profile is open
    if (open) {
        QCoro::Task<> opened = open(opening);
        co_await std::move(opened);
    } else {
        QCoro::Task<> opened = Destinations::openFrom(this, m_dependencies.clock,
            [opening](Destinations &destinations) { return destinations.openAuthorProfileWith(opening); });
        co_await std::move(opened);
    }
    // The section may have been destroyed while the profile was open; its controller is then gone
    // too, and there is no rotation to schedule.
    if (self)
        m_controller->scheduleRotation();
}

bool AuthorCirclesSection::isOnScreen() const
{
    if (!isVisible() || width() <= 0 || height() <= 0)
        return false;
    // The navigator's current page has to be this section or contain it, and the section must not
    // be on a page already popped. Without a navigator around it, this test is left out.
    if (const Navigator *navigator = Navigator::of(this)) {
        const QWidget *top = navigator->currentWidget();
        if (top == nullptr || !(top == this || top->isAncestorOf(this)) || Navigator::isPopped(this))
            return false; // covered by another page
    }
    const QScreen *screen = this->screen();
    if (screen != nullptr) {
        const QRect global(mapToGlobal(QPoint(0, 0)), size());
        if (!global.intersects(QRect(QPoint(0, 0), screen->size())))
            return false;
    }
    return !visibleRegion().isEmpty(); // scrolled out of its view
}

void AuthorCirclesSection::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Looked for on showing, since the section may be built before it is placed under its window.
    // If no listener is found, the next show tries again; once one is found, the signal is not
    // connected a second time.
    if (!m_watcher)
        followLifecycle();
}

void AuthorCirclesSection::followLifecycle()
{
    // Walks up the parents and takes the watcher of the nearest listener.
    for (QWidget *at = parentWidget(); at != nullptr; at = at->parentWidget()) {
        if (auto *listener = qobject_cast<AppLifecycleListener *>(at)) {
            m_watcher = listener->watcher();
            break;
        }
    }
    if (!m_watcher)
        return;
    connect(m_watcher, &WindowLifecycleWatcher::stateChanged, m_controller,
        &AuthorCirclesController::didChangeAppLifecycleState);
    // The signal reports later changes only. The controller was started as Resumed, so a window
    // already in another state has to be reported once by hand.
    if (m_watcher->state() != AppLifecycleState::Resumed)
        m_controller->didChangeAppLifecycleState(m_watcher->state());
}

bool AuthorCirclesSection::event(QEvent *event)
{
    // The palette follows the dark setting: the cards are built again in the new colours.
    if (event->type() == QEvent::PaletteChange && DiscoveryColors::isDark(this) != m_dark) {
        // Stored before building, because the builders read it, and so that another palette event
        // with the same setting does not build the cards again.
        m_dark = DiscoveryColors::isDark(this);
        // The old cards go on the next turn of the event loop: this change comes from the application's palette or
        // style sheet being set, which walks a list of every widget, these cards' among them, after this returns.
        retireWidget(m_loadingCard);
        retireWidget(m_card);
        // The new grid is empty though the controller's version has not changed; 0 makes rebuild
        // fill it, and without a fade from the old colours.
        m_shownVersion = 0;
        buildLoadingCard();
        buildCirclesCard();
        rebuild();
    }
    return QWidget::event(event);
}
