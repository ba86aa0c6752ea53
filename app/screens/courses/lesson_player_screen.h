#pragma once

#include "app/controllers/courses/lesson_player_controller.h"
#include "app/utils/async/clock_timer.h"
#include "app/widgets/kit/display_settings_follower.h"
#include "app/widgets/read_aloud/floating_tween.h"

#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class GlassTabBar;
class LessonAccessPanel;
class LessonCommentsTab;
struct LessonCommentsModel;
class LessonDiscussionController;
class LessonPlayerCard;
class QLabel;
class QScrollArea;
class QStackedWidget;

// The page on which one lesson plays: while a run prepares the player, a loading view; then the header (back, the
// lesson's and the course's titles, the script toggle), the player card on a glass panel that eases to its height
// bounds, and the tabs: the introduction (the lesson text, picture and information card; scrolling it minimises the
// player), the comments and the notes. While the server refuses the lesson, the access panel takes the card's place.
// Closing the page saves the progress once more; the end of an audio lesson replaces the page with the next one's.
class LessonPlayerScreen : public QWidget {
    Q_OBJECT

public:
    // Makes the sources of the next lesson's page.
    using SourcesMaker = std::function<LessonPlayerController::Sources()>;
    // Opens the sign-in page: true after a sign-in, none when it was closed.
    using SignInOpener = std::function<QCoro::Task<std::optional<bool>>()>;
    static constexpr std::chrono::milliseconds kPanelAnimation {240};

    enum Tab { IntroductionTab, CommentsTab, NotesTab };

    LessonPlayerScreen(Clock &clock, SourcesMaker sources, LessonPlayerOpening opening, QWidget *parent = nullptr);
    ~LessonPlayerScreen() override;

    LessonPlayerController &controller() const { return *m_controller; }
    LessonDiscussionController &discussion() const { return *m_discussion; }
    LessonPlayerCard *card() const { return m_card; }
    LessonAccessPanel *accessPanel() const { return m_accessPanel; }
    LessonCommentsTab *commentsTab() const { return m_commentsTab; }
    // The introduction's scroll area, whose movement minimises and restores the player.
    QScrollArea *scrollArea() const { return m_scroll; }
    GlassTabBar *tabBar() const { return m_tabBar; }
    void setCurrentTab(Tab tab);
    // The player panel's height and the bounds it eases into.
    QWidget *playerPanel() const { return m_panel; }
    int panelTargetHeight() const;
    // Replaces the sign-in page the guest's "Кіру" opens (the navigator's by default).
    void setSignInOpener(SignInOpener opener) { m_signIn = std::move(opener); }
    // Starts the first run (done on the first show).
    void start();
    // Opens the technical report of the last failure.
    void showErrorDetails();

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildBackButton(const QString &name);
    QWidget *buildLoadingPage();
    QWidget *buildHeader();
    QWidget *buildPage();
    void showState();
    void showDiscussion();
    void scheduleCommentTimes(const LessonCommentsModel &shown);
    void showIntroduction();
    void placePanel(bool animate);
    void applyScript();
    void showNotice(const LessonPlayerNotice &notice);
    void replaceWith(LessonPlayerOpening next);
    void run(QCoro::Task<> task);

    // The settings are on an ancestor, which a page may get after it was made; it looks before it is first drawn.
    DisplaySettingsFollower m_display {this, [this] { applyScript(); }, {QEvent::ParentChange, QEvent::Polish}};
    Clock &m_clock;
    SourcesMaker m_makeSources;
    std::shared_ptr<LessonPlayerController> m_controller;
    LessonDiscussionController *m_discussion;
    SignInOpener m_signIn;
    QStackedWidget *m_pages;
    QWidget *m_panel = nullptr;
    QStackedWidget *m_panelStack = nullptr;
    LessonPlayerCard *m_card;
    LessonAccessPanel *m_accessPanel;
    GlassTabBar *m_tabBar = nullptr;
    QStackedWidget *m_tabPages = nullptr;
    QScrollArea *m_scroll = nullptr;
    LessonCommentsTab *m_commentsTab;
    bool m_zaze = false;
    FloatingTween m_panelHeight {0};
    ClockTimer m_panelFrames;
    // Fires when a shown comment time would read differently.
    ClockTimer m_commentTimes;
    std::optional<QDateTime> m_commentTimesAt;
    bool m_panelPlaced = false;
    bool m_started = false;
};
