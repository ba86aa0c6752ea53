#pragma once

#include "app/controllers/profile/profile_controller.h"

#include <QPointer>
#include <QWidget>
#include <qcoro/qcorotask.h>

class Clock;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;
class ReadingReminderService;

// The profile tab over the application backdrop: a progress ring while the user loads, then a guest's sign-in
// prompt or a signed-in user's statistics and menu, and in both the version card.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    ProfileScreen(Clock &clock, ProfileController::Sources sources, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    ProfileController &controller() { return *m_controller; }
    // Starts loading the user and the version; the tab calls it once, when it first builds the page.
    void start();
    // The reading reminders whose panel a signed-in user with an id sees; null: no panel.
    void setReadingReminders(ReadingReminderService *service);

signals:
    // A collection with entries was asked for (true: the saved items, false: the liked articles).
    void collectionRequested(bool saved);

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildStatsSection();
    QWidget *buildLoginPrompt();
    QWidget *buildMenuSection();
    QWidget *buildAppVersionCard();
    QWidget *buildReminderPlace();
    // An empty place, kept in the column's order, for a section another part of the program fills.
    QWidget *sectionPlace(const char *name);

    QCoro::Task<> navigateToLogin();
    QCoro::Task<> openPurchasedCourses();
    QCoro::Task<> openCollection(bool saved);
    void openSettingsDialog();
    QCoro::Task<> handleLogout();
    QCoro::Task<> handleDeleteAccount();
    QCoro::Task<> openReader(QString screenName);
    QCoro::Task<> openDownloadedReadingBook(BookModel book);
    template<typename Entry>
    QCoro::Task<> removeArticle(Entry entry, std::function<void(bool)> done);
    QCoro::Task<> confirmRemoveDownloadedBook(BookModel book, std::function<void(bool)> done);

    Clock &m_clock;
    ProfileController *m_controller;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_column;
    ReadingReminderService *m_reminders = nullptr;
};
