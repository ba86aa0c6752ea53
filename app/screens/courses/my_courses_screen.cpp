/*
 * Draws a list of courses from the state of a controller, inside a scroll area that can be pulled
 * to reload. The first show starts a load; the reload button and the pull start further ones
 * through the same controller call. When the controller signals a change, showState builds a whole
 * new column (ring, message or cards) and swaps it into the scroll area, so the old column is
 * replaced rather than updated.
 */
#include "app/screens/courses/my_courses_screen.h"

#include "app/controllers/courses/course_texts.h"
#include "app/controllers/navigation/destinations.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/theme/material_icons.h"
#include "app/theme/theme_role.h"
#include "app/widgets/courses/course_list_card.h"
#include "app/widgets/kit/auth_icons.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/material_icon.h"
#include "app/widgets/kit/navigator.h"
#include "app/widgets/kit/pull_to_refresh.h"
#include "app/widgets/kit/retire_widget.h"
#include "app/widgets/zaze_text/script_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr QRgb kListGreen = 0xFF2F654B;

} // namespace

// The signal is connected before a load can start, and the closing showState fills the scroll area
// from the controller's initial state; without it the list would stay blank until the first
// change. Loading itself waits for start().
MyCoursesScreen::MyCoursesScreen(MyCoursesController::Sources sources, CourseOpener openCourse, QWidget *parent)
    : QWidget(parent)
    , m_controller(new MyCoursesController(std::move(sources), this))
    , m_openCourse(std::move(openCourse))
    , m_scroll(new QScrollArea)
{
    setObjectName(u"my-courses-screen"_s);
    auto *bar = new QWidget;
    setThemeRole(bar, ThemeRole::AppBar);
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(u"my-courses-back"_s);
    back->setAutoRaise(true);
    back->setIcon(AuthIcons::glyphIcon(MaterialIcons::arrowBack, QColor(kListGreen), 22));
    connect(back, &QToolButton::clicked, this, [this] { Navigator::closePage(this); });
    barLayout->addWidget(back);
    QLabel *title = ScriptTexts::label(bar, CourseTexts::myCoursesTitle, 1.1, true);
    title->setObjectName(u"my-courses-title"_s);
    barLayout->addWidget(title, 1);

    m_scroll->setObjectName(u"my-courses-list"_s);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The child selectors reach the column placed on the viewport but stop there, so cards deeper
    // inside keep their own backgrounds.
    m_scroll->setStyleSheet(u"QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"_s);
    m_pull = new PullToRefresh(m_scroll, [this] { return m_controller->load(); });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(m_pull, 1);
    connect(m_controller, &MyCoursesController::changed, this, &MyCoursesScreen::showState);
    showState();
}

// The controller is a child object, and Qt deletes children in the base destructor, after this
// body. It is therefore still alive when dispose() is called.
MyCoursesScreen::~MyCoursesScreen()
{
    m_controller->dispose();
}

void MyCoursesScreen::start()
{
    if (m_started)
        return;
    // Set before the load begins, so a second show, even one during the load, does not start
    // another. Hiding and showing the page again keeps the list it has.
    m_started = true;
    GlobalErrorHandler::startGuarded(m_controller->load());
}

void MyCoursesScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    start();
}

// Returns a column without a parent; showState hands it to the scroll area, which then owns it.
// The stretch at the end keeps the message near the top instead of spreading it over the height.
QWidget *MyCoursesScreen::messageColumn(bool failure)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(24, 60, 24, 24);
    layout->setSpacing(14);
    if (failure) {
        layout->addWidget(
            new MaterialIcon(MaterialIcons::errorOutline, 56, QColor(0xFFE57373), column), 0, Qt::AlignHCenter);
        QLabel *message
            = ScriptTexts::label(column, CourseTexts::myCoursesErrorLead + m_controller->error().value_or(QString()));
        message->setObjectName(u"my-courses-error"_s);
        message->setAlignment(Qt::AlignCenter);
        message->setStyleSheet(u"color: #D32F2F;"_s);
        layout->addWidget(message);
        auto *reload = new QPushButton(column);
        reload->setObjectName(u"my-courses-reload"_s);
        reload->setIcon(AuthIcons::glyphIcon(MaterialIcons::refresh, Qt::white, 18));
        reload->setStyleSheet(
            u"QPushButton { background: #2F654B; color: white; border-radius: 10px; padding: 8px 18px; }"_s);
        ScriptTexts::setText(reload, CourseTexts::reload);
        connect(
            reload, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(m_controller->load()); });
        layout->addWidget(reload, 0, Qt::AlignHCenter);
    } else {
        layout->addWidget(new MaterialIcon(MaterialIcons::school, 56, QColor(0xFF9AA3B2), column), 0, Qt::AlignHCenter);
        QLabel *message = ScriptTexts::label(column, CourseTexts::myCoursesEmpty);
        message->setObjectName(u"my-courses-empty"_s);
        message->setAlignment(Qt::AlignCenter);
        message->setStyleSheet(u"color: #7A8494;"_s);
        layout->addWidget(message);
    }
    layout->addStretch();
    return column;
}

void MyCoursesScreen::showState()
{
    QWidget *column = nullptr;
    // The order of the tests decides what wins: a running load shows the ring even if an error or
    // courses from before are still set, and an error hides the courses. The empty note thus
    // appears only after a load that is neither running nor failed, or before the first one.
    if (m_controller->isLoading()) {
        column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        auto *ring = new BusyRing(QColor(kListGreen), 3, column);
        ring->setObjectName(u"my-courses-loading"_s);
        ring->setFixedSize(36, 36);
        layout->addWidget(ring, 0, Qt::AlignCenter);
    } else if (m_controller->error()) {
        column = messageColumn(true);
    } else if (m_controller->courses().isEmpty()) {
        column = messageColumn(false);
    } else {
        column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->setSpacing(12);
        for (const Course &course : m_controller->courses()) {
            // The card's callback holds its own copy of the course, because it runs long after the
            // loop's reference is gone.
            layout->addWidget(new CourseListCard(course, [this, course] {
                if (m_openCourse)
                    GlobalErrorHandler::startGuarded(m_openCourse(this, course));
            }));
        }
        layout->addStretch();
    }
    column->setObjectName(u"my-courses-column"_s);
    // The previous column goes later: its reload button may be what asked for this one.
    retireWidget(m_scroll->takeWidget());
    // QScrollArea::setWidget deletes a widget it still holds at once, so the old column has to be
    // taken out first.
    m_scroll->setWidget(column);
    // The texts were made while the column had no parent; they are refreshed now that it sits
    // under the page.
    ScriptTexts::refresh(column);
}
