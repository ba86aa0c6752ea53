#pragma once

#include "app/controllers/courses/course_detail_controller.h"

#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class GlassIconButton;
class GlassTabBar;
class GlassTabHeader;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ResilientNetworkImage;

// The page of one course: a header that collapses from 250 to a pinned 64 with back, script, favourite and like
// buttons; the course block; pinned tabs (description, lessons, comments) opening on the lessons; and a bottom bar
// whose one button starts learning, enrols or tells the state of an enrolment. Loading and error pages while no
// record is shown.
class CourseDetailScreen : public QWidget {
    Q_OBJECT

public:
    static constexpr int kHeaderHeight = 250;
    static constexpr int kToolbarHeight = 64;
    enum Tab { DescriptionTab = 0, LessonsTab = 1, CommentsTab = 2 };

    // What the page opens; each completes when what it opened is closed.
    struct Openers {
        std::function<QCoro::Task<>(QWidget *context, LessonPlayerOpening opening)> openLesson;
        // The sign-in screen; true after a sign-in.
        std::function<QCoro::Task<std::optional<bool>>(QWidget *context)> openSignIn;
    };

    CourseDetailScreen(Clock &clock, CourseDetailController::Sources sources, Openers openers, QString courseId,
        std::optional<Course> course, QWidget *parent = nullptr);
    ~CourseDetailScreen() override;

    CourseDetailController &controller() const { return *m_controller; }
    int currentTab() const;
    void setCurrentTab(int tab);
    // The header's height now, between the toolbar's and the full height.
    int headerHeight() const;
    QScrollArea *scrollArea() const { return m_scroll; }
    // Starts loading (done on the first show).
    void start();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildStatePage(bool loading);
    QWidget *buildHeader();
    QWidget *buildTabBody();
    void showState();
    void rebuildContent();
    void rebuildBar();
    void placeOverlays();
    void showNotice(const CourseNotice &notice);
    QCoro::Task<bool> promptSignIn(QString actionName);
    QCoro::Task<std::optional<QString>> askEnrollment(EnrollmentDialogModel model);
    void run(QCoro::Task<> task);

    Clock &m_clock;
    Openers m_openers;
    CourseDetailController *m_controller;
    QStackedWidget *m_pages;
    QWidget *m_statePage = nullptr;
    QWidget *m_coursePage;
    QWidget *m_viewport;
    QScrollArea *m_scroll;
    QWidget *m_header = nullptr;
    ResilientNetworkImage *m_cover = nullptr;
    GlassIconButton *m_likeButton = nullptr;
    GlassIconButton *m_favoriteButton = nullptr;
    GlassTabBar *m_tabBar;
    GlassTabHeader *m_tabHeader;
    QWidget *m_tabSpacer = nullptr;
    QWidget *m_barSlot;
    QVBoxLayout *m_barLayout;
    std::optional<QString> m_shownCover;
    // The sections the reader opened, kept through every rebuild of the column.
    QSet<QString> m_openSections;
    bool m_started = false;
};
