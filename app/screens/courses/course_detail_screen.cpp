/*
 * Shows one course as a collapsing cover header, a tab header that pins under the toolbar, a
 * scrolled column and an action bar at the bottom, or a loading or error page in their place. The
 * controller holds the course state; its changed signal leads to showState, which picks the page
 * and rebuilds the column and the bar from scratch. Taps go back to the controller as coroutines
 * started through run, and the controller asks for sign-in, enrollment, lessons and notices
 * through the callbacks set in the constructor. Loading begins with start, which the show event
 * calls. Header, tabs and scroll area overlap, so placeOverlays positions them by hand after each
 * scroll, resize or rebuild.
 */
#include "app/screens/courses/course_detail_screen.h"

#include "app/controllers/courses/course_formatting.h"
#include "app/controllers/courses/course_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/courses/course_detail_parts.h"
#include "app/widgets/courses/course_dialogs.h"
#include "app/widgets/images/resilient_network_image.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/kit/discovery_glass.h"
#include "app/widgets/kit/discovery_script_toggle.h"
#include "app/widgets/kit/glass_action_bar.h"
#include "app/widgets/kit/glass_icon_button.h"
#include "app/widgets/kit/glass_tab_bar.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/kit/snack_bar.h"
#include "app/widgets/kit/snack_bar_host.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// The style sheets below spell the same colour on their own: #2F654B for the retry button and rgb
// 47, 101, 75 for the cover placeholder. A change here has to be repeated there.
constexpr QRgb kDetailGreen = 0xFF2F654B;
// Used here as the background of error notices.
constexpr QRgb kLikeRed = 0xFFD95D48;

QString glyph(char16_t icon)
{
    return AuthIcons::glyph(icon);
}

// A task that is finished as soon as it runs. It gives the openLesson callback something to return
// when no opener was supplied, as both branches of its conditional must yield a task.
QCoro::Task<> nothingOpened()
{
    co_return;
}

} // namespace

// The course page is a vertical layout of m_viewport and the bar slot. Inside m_viewport the
// scroll area, the tab header and the cover header are overlapping siblings without a layout. A
// course handed in here goes to the controller, and the showState at the end draws whatever the
// controller already holds.
CourseDetailScreen::CourseDetailScreen(Clock &clock, CourseDetailController::Sources sources, Openers openers,
    QString courseId, std::optional<Course> course, QWidget *parent)
    : QWidget(parent)
    , m_clock(clock)
    , m_openers(std::move(openers))
    , m_controller(new CourseDetailController(std::move(sources), clock, std::move(courseId), std::move(course), this))
    , m_pages(new QStackedWidget(this))
    , m_coursePage(new QWidget)
    , m_viewport(new QWidget)
    , m_scroll(new QScrollArea(m_viewport))
    , m_tabBar(new GlassTabBar({CourseTexts::tabDescription, CourseTexts::tabLessons, CourseTexts::tabComments}))
    , m_tabHeader(new GlassTabHeader(m_tabBar, m_viewport))
    , m_barSlot(new QWidget)
    , m_barLayout(new QVBoxLayout(m_barSlot))
{
    setObjectName(u"course-detail-screen"_s);
    m_tabBar->setObjectName(u"course-tabs"_s);
    // Chosen before the connect below, so this first choice cannot reach rebuildContent and
    // placeOverlays while the header is still unbuilt.
    m_tabBar->setCurrentIndex(LessonsTab);
    connect(m_tabBar, &GlassTabBar::currentChanged, this, [this] { rebuildContent(); });

    m_scroll->setObjectName(u"course-detail-scroll"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The nested selector reaches the scroll area's own viewport and the column inside it, so the
    // page background shows through both.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    // Scrolling changes the header's height and the tabs' position, neither of which the scroll
    // area knows about.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { placeOverlays(); });
    // The page layout resizes m_viewport, but its children have no layout of their own, so
    // eventFilter has to pass the new size on to them.
    m_viewport->installEventFilter(this);
    m_header = buildHeader();
    m_header->setParent(m_viewport);
    m_tabHeader->raise();

    m_barLayout->setContentsMargins(0, 0, 0, 0);
    auto *pageLayout = new QVBoxLayout(m_coursePage);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    // The stretch gives the viewport all the height that the bar slot does not take; an empty slot
    // leaves it the whole page.
    pageLayout->addWidget(m_viewport, 1);
    pageLayout->addWidget(m_barSlot);
    m_pages->addWidget(m_coursePage);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pages);

    // These callbacks capture this, so they may be used only while the screen lives; the
    // destructor disposes the controller first.
    CourseDetailController::Page page;
    page.promptSignIn = [this](QString action) { return promptSignIn(std::move(action)); };
    page.askEnrollment = [this](EnrollmentDialogModel model) { return askEnrollment(std::move(model)); };
    page.openLesson = [this](LessonPlayerOpening opening) {
        return m_openers.openLesson ? m_openers.openLesson(this, std::move(opening)) : nothingOpened();
    };
    page.notify = [this](CourseNotice notice) { showNotice(notice); };
    page.showLessons = [this] { setCurrentTab(LessonsTab); };
    m_controller->setPage(std::move(page));
    connect(m_controller, &CourseDetailController::changed, this, &CourseDetailScreen::showState);
    // No changed signal has come yet, so the first state is drawn by hand.
    showState();
}

// The controller is a child object and is deleted only later, by the base class destructor.
// Disposing it here ends its work while the screen's members still exist.
CourseDetailScreen::~CourseDetailScreen()
{
    m_controller->dispose();
}

// Runs once: a widget gets a show event each time it is shown, and later ones must not load the
// course again. The flag is set before initState, so a nested call returns at once.
void CourseDetailScreen::start()
{
    if (m_started)
        return;
    m_started = true;
    m_controller->initState();
}

void CourseDetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

// Watches m_viewport for resizes. The event is passed on rather than swallowed, so the viewport
// still handles it.
bool CourseDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_viewport && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

// The tab bar itself holds the choice. Its indexes follow the order of the titles given in the
// constructor, so DescriptionTab and LessonsTab must keep to that order.
int CourseDetailScreen::currentTab() const
{
    return m_tabBar->currentIndex();
}

// Rebuilds by itself as well, so the body is fresh even when the tab was already the current one
// and there is no change to announce.
void CourseDetailScreen::setCurrentTab(int tab)
{
    m_tabBar->setCurrentIndex(tab);
    rebuildContent();
}

// The header loses one pixel for each pixel scrolled. At scroll value 0 it is kHeaderHeight, at 30
// it is 30 less, and from kHeaderHeight - kToolbarHeight onward it stays at kToolbarHeight.
// std::clamp needs kToolbarHeight to be no larger than kHeaderHeight.
int CourseDetailScreen::headerHeight() const
{
    return std::clamp(kHeaderHeight - m_scroll->verticalScrollBar()->value(), kToolbarHeight, kHeaderHeight);
}

// Button callbacks are plain functions and cannot await, so the task is handed over here and its
// result does not come back to the caller.
void CourseDetailScreen::run(QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(std::move(task));
}

// Returns a page without a parent; showState puts it in the stack, which takes it over. It has its
// own back button because the header's toolbar sits on the course page, which is hidden meanwhile.
// The error text is read once, so a new error needs a new page.
QWidget *CourseDetailScreen::buildStatePage(bool loading)
{
    auto *page = new QWidget;
    page->setObjectName(loading ? u"course-detail-loading"_s : u"course-detail-error"_s);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *bar = new QWidget;
    setThemeRole(bar, ThemeRole::AppBar);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"course-detail-state-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, QColor(kDetailGreen), 22));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    barLayout->addWidget(back);
    barLayout->addWidget(ScriptTexts::label(bar, CourseTexts::pageTitle, 1.1, true), 1);
    layout->addWidget(bar);
    auto *center = new QVBoxLayout;
    center->setSpacing(14);
    // This stretch and the one after the branches share the spare height, which centres the
    // content vertically.
    center->addStretch();
    if (loading) {
        auto *ring = new BusyRing(QColor(kDetailGreen), 3, page);
        ring->setFixedSize(36, 36);
        center->addWidget(ring, 0, Qt::AlignHCenter);
    } else {
        center->addWidget(
            new MaterialIcon(MaterialIcons::errorOutline, 64, QColor(0xFFE57373), page), 0, Qt::AlignHCenter);
        QLabel *text = ScriptTexts::label(page, m_controller->error(), 1.1);
        text->setObjectName(u"course-detail-error-text"_s);
        text->setAlignment(Qt::AlignCenter);
        center->addWidget(text);
        auto *retry = new QPushButton(page);
        retry->setObjectName(u"course-detail-retry"_s);
        retry->setStyleSheet(
            u"QPushButton { background: #2F654B; color: white; border-radius: 10px; padding: 8px 18px; }"_s);
        ScriptTexts::setText(retry, CourseTexts::retry);
        connect(retry, &QPushButton::clicked, this, [this] { run(m_controller->loadCourseDetail()); });
        center->addWidget(retry, 0, Qt::AlignHCenter);
    }
    center->addStretch();
    layout->addLayout(center, 1);
    ScriptTexts::refresh(page);
    return page;
}

// Creates m_cover, m_favoriteButton and m_likeButton, so it must run before showState or
// placeOverlays. The favorite and like buttons get no icon here, since showState sets it from the
// controller's state. The cover and the toolbar overlap and get their geometry from placeOverlays.
QWidget *CourseDetailScreen::buildHeader()
{
    auto *header = new QWidget;
    header->setObjectName(u"course-detail-header"_s);
    m_cover = new ResilientNetworkImage(PictureSourceLoader::shared(), header);
    m_cover->setObjectName(u"course-detail-cover"_s);
    m_cover->setCornerRadius(24);
    auto *placeholder = new QWidget;
    placeholder->setObjectName(u"course-detail-cover-placeholder"_s);
    placeholder->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background to the placeholder itself; an unqualified rule would
    // also apply to the icon inside it.
    placeholder->setStyleSheet(
        u"#course-detail-cover-placeholder { background: rgba(47, 101, 75, 0.2); border-radius: 24px; }"_s);
    auto *placeholderLayout = new QVBoxLayout(placeholder);
    placeholderLayout->addWidget(new MaterialIcon(MaterialIcons::menuBook, 72, QColor(0xFF2F654B)), 0, Qt::AlignCenter);
    m_cover->setPlaceholder(placeholder);

    auto *toolbar = new QWidget(header);
    // placeOverlays finds the toolbar by this name, so the two must be changed together.
    toolbar->setObjectName(u"course-detail-toolbar"_s);
    auto *row = new QHBoxLayout(toolbar);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto *back = new GlassIconButton(
        QString(), [this] { Navigator::closePage(this); }, CourseTexts::back);
    back->setIcon(glyph(MaterialIcons::arrowBack), AuthIcons::families());
    back->setObjectName(u"course-detail-back"_s);
    row->addWidget(back);
    row->addStretch();
    auto *script = new DiscoveryScriptToggle;
    script->setObjectName(u"course-detail-script"_s);
    row->addWidget(script);
    m_favoriteButton = new GlassIconButton(
        QString(), [this] { run(m_controller->toggleFavorite()); }, CourseTexts::bookmarkTooltip);
    m_favoriteButton->setObjectName(u"course-detail-favorite"_s);
    row->addWidget(m_favoriteButton);
    m_likeButton = new GlassIconButton(
        QString(), [this] { run(m_controller->toggleLike()); }, CourseTexts::likeAction);
    m_likeButton->setObjectName(u"course-detail-like"_s);
    row->addWidget(m_likeButton);
    return header;
}

// Computes everything from the viewport's size and the scroll position, so it can be called at any
// time once the header exists, and repeated calls give the same result.
void CourseDetailScreen::placeOverlays()
{
    const QRect area = m_viewport->rect();
    m_scroll->setGeometry(area);
    const int height = headerHeight();
    m_header->setGeometry(0, 0, area.width(), height);
    if (QWidget *toolbar = m_header->findChild<QWidget *>(u"course-detail-toolbar"_s))
        toolbar->setGeometry(0, 0, area.width(), kToolbarHeight);
    // The cover shrinks with the header and keeps a margin of 8 at the sides and 4 above and
    // below: in an area 400 wide it starts at 8 and is 384 wide.
    m_cover->setGeometry(QRect(0, 0, area.width(), height).adjusted(8, 4, -8, -4));
    // The tabs ride with the page until they reach the pinned toolbar, then stay under it.
    int tabsTop = kHeaderHeight;
    // The spacer's place in the column less the scrolled distance is its place in the viewport:
    // 500 down the column and scrolled by 300 puts the tabs at 200, or at kToolbarHeight if that
    // is larger. Both pointers are checked because the scroll area has no widget before the first
    // rebuild and while columns are swapped.
    if (m_tabSpacer && m_scroll->widget())
        tabsTop = m_tabSpacer->mapTo(m_scroll->widget(), QPoint(0, 0)).y() - m_scroll->verticalScrollBar()->value();
    const int extent = m_tabHeader->minimumExtent();
    m_tabHeader->setGeometry(0, std::max(kToolbarHeight, tabsTop), area.width(), extent);
    m_tabHeader->raise();
    // Raised last, so the header lies above the tabs wherever the two meet.
    m_header->raise();
}

// Loading or an error takes precedence even if a course is held. In that case the course page is
// left as it was and catches up on the next call that finds neither.
void CourseDetailScreen::showState()
{
    if (m_controller->isLoading() || !m_controller->error().isEmpty()) {
        QWidget *page = buildStatePage(m_controller->isLoading());
        m_pages->addWidget(page);
        m_pages->setCurrentWidget(page);
        // The old page goes after the new one is current, so the stack does not fall back to the
        // course page in between. It is retired, not deleted on the spot, since its retry button
        // may be what led here.
        if (m_statePage) {
            m_pages->removeWidget(m_statePage);
            retireWidget(m_statePage);
        }
        m_statePage = page;
        return;
    }
    if (m_statePage) {
        m_pages->removeWidget(m_statePage);
        retireWidget(m_statePage);
        m_statePage = nullptr;
    }
    m_pages->setCurrentWidget(m_coursePage);
    const std::optional<Course> &course = m_controller->course();
    const std::optional<QString> cover = course ? CourseFormatting::coverPicture(*course) : std::nullopt;
    // The changed signal also comes for other reasons than a new cover, so the sources are left
    // alone while the cover stays the same, and the picture is not set again on each redraw.
    if (cover != m_shownCover || m_cover->sources().isEmpty()) {
        m_shownCover = cover;
        m_cover->setSources(cover ? QStringList {*cover} : QStringList {});
    }
    m_favoriteButton->setIcon(
        glyph(m_controller->isFavorited() ? MaterialIcons::bookmark : MaterialIcons::bookmarkBorder),
        AuthIcons::families());
    m_likeButton->setIcon(glyph(m_controller->isLiked() ? MaterialIcons::favorite : MaterialIcons::favoriteBorder),
        AuthIcons::families());
    rebuildContent();
    rebuildBar();
}

// Needs a loaded course, as it dereferences the optional unchecked; rebuildContent tests for it
// first. The body comes back without a parent and is taken over by the column's layout.
QWidget *CourseDetailScreen::buildTabBody()
{
    const Course &course = *m_controller->course();
    auto *body = new QWidget;
    body->setObjectName(u"course-tab-body"_s);
    auto *layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 8, 0, 16);
    layout->setSpacing(12);
    switch (currentTab()) {
    case DescriptionTab: {
        // The note stands for a course without a description; one the server sent empty shows as it is.
        const QString text = course.description.isNull() ? CourseTexts::noDescription : course.description;
        QLabel *label = ScriptTexts::label(body, text, 1.1);
        label->setObjectName(u"course-description"_s);
        auto *card
            = new DiscoveryGlass(label, DiscoveryGlassOptions {.padding = QMargins(16, 14, 16, 14), .radius = 20});
        layout->addWidget(card);
        break;
    }
    case LessonsTab: {
        // A list the course does not have counts as an empty one, so the note below appears when
        // neither list holds anything.
        const QList<CourseContent> standalone = course.standaloneContents.value_or(QList<CourseContent>());
        const QList<CourseSection> sections = course.sections.value_or(QList<CourseSection>());
        if (standalone.isEmpty() && sections.isEmpty()) {
            layout->addWidget(CourseDetailParts::emptyNote(CourseTexts::noLessons, u"course-no-lessons"_s));
            break;
        }
        const bool administrator = m_controller->isAdministrator();
        // The tap callback copies the content, because it runs long after the loop's reference and
        // the local lists are gone.
        auto rowFor = [this, administrator](const CourseContent &content, bool inSection) {
            return CourseDetailParts::lessonRow(
                content, inSection, administrator, [this, content] { run(m_controller->playContent(content, true)); });
        };
        for (const CourseContent &content : standalone) {
            layout->addWidget(new DiscoveryGlass(
                rowFor(content, false), DiscoveryGlassOptions {.padding = QMargins(12, 8, 12, 8), .radius = 18}));
        }
        // Extra space is wanted only between the two groups, so it is left out when either is
        // empty.
        if (!sections.isEmpty() && !standalone.isEmpty())
            layout->addSpacing(8);
        for (qsizetype index = 0; index < sections.size(); ++index) {
            const CourseSection &section = sections[index];
            QList<QWidget *> rows;
            for (const CourseContent &content : section.contents.value_or(QList<CourseContent>()))
                rows << rowFor(content, true);
            // A section without an id is known by its place.
            const QString key = section.sectionId.isEmpty() ? u"#"_s + QString::number(index) : section.sectionId;
            // Tiles are made anew on each rebuild, so which ones are open is kept in
            // m_openSections: the tile starts from it and reports back to it. A third section
            // without an id is stored as "#2", so its open state stays with the position if the
            // sections are reordered.
            layout->addWidget(
                CourseDetailParts::sectionTile(section, rows, m_openSections.contains(key), [this, key](bool open) {
                    if (open)
                        m_openSections.insert(key);
                    else
                        m_openSections.remove(key);
                }));
        }
        break;
    }
    // Takes the comments tab and any index other than the two above. Comments come from the
    // controller, not from the course.
    default:
        if (m_controller->comments().isEmpty()) {
            layout->addWidget(CourseDetailParts::emptyNote(CourseTexts::noComments, u"course-no-comments"_s));
            break;
        }
        for (const CourseComment &comment : m_controller->comments())
            layout->addWidget(CourseDetailParts::commentCard(comment, m_controller->formatDate(comment.createdAt)));
        break;
    }
    return body;
}

// Replaces the whole column instead of updating it. A tab change can come before the course is
// loaded, and then there is nothing to build.
void CourseDetailScreen::rebuildContent()
{
    if (!m_controller->course())
        return;
    // Saved because setWidget puts the scroll bars back to zero; without it each like or tab
    // change would jump to the top.
    const int scrolled = m_scroll->verticalScrollBar()->value();
    auto *column = new QWidget;
    column->setObjectName(u"course-detail-column"_s);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(16, 0, 16, 0);
    layout->setSpacing(12);
    // The column runs beneath the header, so it starts with an empty strip of the header's full
    // height.
    layout->addSpacing(kHeaderHeight);
    layout->addWidget(CourseDetailParts::infoBlock(*m_controller->course()));
    // Holds the tabs' place in the column. The real tab header is not in the column but is laid
    // over this gap by placeOverlays, which reads the spacer's position.
    m_tabSpacer = new QWidget(column);
    m_tabSpacer->setFixedHeight(m_tabHeader->minimumExtent());
    layout->addWidget(m_tabSpacer);
    layout->addWidget(buildTabBody());
    // Room enough below the body that the tabs can always reach their pinned place.
    layout->addStretch();
    // The scroll range is the column's height less the viewport's, so this makes it at least
    // kHeaderHeight, enough to shrink the header down to the toolbar. It uses the viewport's
    // height at the time of the rebuild.
    column->setMinimumHeight(kHeaderHeight + m_viewport->height());
    // The previous column goes later: a tap inside it may be what asked for this one.
    retireWidget(m_scroll->takeWidget());
    // setWidget deletes a widget it still holds at once, which is why the old column had to be
    // taken out first. The scroll area now owns the new one.
    m_scroll->setWidget(column);
    ScriptTexts::refresh(column);
    // The scroll bar limits the value to its new range: a saved 900 becomes 400 if the new column
    // can scroll no further.
    m_scroll->verticalScrollBar()->setValue(scrolled);
    // Called explicitly because the scroll bar sends no signal when its value did not change.
    placeOverlays();
}

// Empties the slot before testing for a course, so no old bar is left behind without one.
void CourseDetailScreen::rebuildBar()
{
    while (QLayoutItem *item = m_barLayout->takeAt(0)) {
        if (item->widget())
            retireWidget(item->widget());
        // takeAt hands the layout item over to the caller. Deleting it does not delete its widget,
        // which is retired separately because its button may be what was just tapped.
        delete item;
    }
    if (!m_controller->course())
        return;
    const CourseBarButton button = m_controller->barButton();
    // The kind is copied at build time, so the tap does what the drawn button says. Kinds other
    // than Enroll start learning.
    QWidget *action = CourseDetailParts::barButton(button, [this, kind = button.kind] {
        run(kind == CourseBarButton::Kind::Enroll ? m_controller->handleEnrollment() : m_controller->startLearning());
    });
    auto *bar = new GlassActionBar(new QWidget, {action});
    bar->setObjectName(u"course-detail-bar"_s);
    m_barLayout->addWidget(bar);
    // Shown now, not on the layout's later call: after a long rebuild that call did not come, and the page was
    // left without its button.
    bar->show();
    ScriptTexts::refresh(bar);
}

// Stays for four seconds unless the notice brings its own duration. Warning and Info set no icon
// and keep the content's default one.
void CourseDetailScreen::showNotice(const CourseNotice &notice)
{
    SnackBarContent content;
    content.message = notice.text;
    content.duration = notice.duration.value_or(4s);
    switch (notice.tone) {
    case CourseNotice::Tone::Success:
        content.icon = SnackBarContent::Icon::CheckCircle;
        content.background = QColor::fromRgba(0xFF1C9B63);
        break;
    case CourseNotice::Tone::Error:
        content.icon = SnackBarContent::Icon::ErrorOutline;
        content.background = QColor::fromRgba(kLikeRed);
        break;
    case CourseNotice::Tone::Warning:
        content.background = QColor::fromRgba(0xFFFF9800);
        break;
    case CourseNotice::Tone::Info:
        content.background = QColor::fromRgba(0xFF2C3E50);
        break;
    }
    SnackBarHost::of(this)->enqueue(std::move(content));
}

// Gives true only if the prompt was accepted, an opener exists, sign-in reported true and the
// screen still lives. The name is taken by value, so the coroutine keeps its own copy while it
// waits.
QCoro::Task<bool> CourseDetailScreen::promptSignIn(QString actionName)
{
    // The screen can be destroyed during either wait, so it is tested through this pointer after
    // each one.
    QPointer self = this;
    // The dialog belongs to the window, which may delete it before the answer comes, hence the
    // guarded pointer.
    QPointer<CourseSignInPrompt> dialog = new CourseSignInPrompt(actionName, window());
    dialog->open();
    // Deleted only after the answer: the answer comes through a queued call that a delete-on-close would drop.
    const int result = co_await dialogFinished(dialog.data());
    if (dialog)
        dialog->deleteLater();
    // self is tested before m_openers, because reading a member of a destroyed screen would be
    // invalid.
    if (result != QDialog::Accepted || !self || !m_openers.openSignIn)
        co_return false;
    QCoro::Task<std::optional<bool>> signing = m_openers.openSignIn(this);
    const std::optional<bool> signedIn = co_await std::move(signing);
    // A sign-in that ended without a value counts as not signed in.
    co_return self &&signedIn.value_or(false);
}

// An empty optional means the dialog was dismissed or is gone; an accepted dialog gives what was
// typed. No member is touched after the wait, so unlike promptSignIn it needs no pointer to the
// screen.
QCoro::Task<std::optional<QString>> CourseDetailScreen::askEnrollment(EnrollmentDialogModel model)
{
    QPointer<CourseEnrollmentDialog> dialog = new CourseEnrollmentDialog(model, window());
    dialog->open();
    const int result = co_await dialogFinished(dialog.data());
    std::optional<QString> typed;
    if (dialog) {
        // The text is read while the dialog still exists, before it is marked for deletion.
        if (result == QDialog::Accepted)
            typed = dialog->typedPassword();
        dialog->deleteLater();
    }
    co_return typed;
}
