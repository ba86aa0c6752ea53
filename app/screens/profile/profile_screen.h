#pragma once

#include "app/controllers/profile/profile_controller.h"
#include "app/controllers/support/support_screen_context.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class ProfileColumn;
class PullToRefresh;
class QScrollArea;
struct ProfileAiNotice;
class QStackedLayout;
class QVBoxLayout;
class ReadingReminderPanel;
class ReadingReminderService;

// The profile tab over the application backdrop: a progress ring while the user loads, then a guest's sign-in
// prompt or a signed-in user's statistics and menu, and in both the version card.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    ProfileScreen(Clock &clock, ProfileController::Sources sources, QWidget *parent = nullptr);
    ~ProfileScreen() override;

    ProfileController &controller() { return *m_controller; }
    PullToRefresh &pullToRefreshArea() { return *m_pull; }
    // Starts loading the user and the version; the tab calls it once, when it first builds the page.
    void start();
    // Shows the support entry in a signed-in user's column.
    void setSupport(SupportScreenContext support);
    // The reading reminders whose panel a signed-in user with an id sees; null: no panel.
    void setReadingReminders(ReadingReminderService *service);

    // Opens an account page over `context` and completes with true once a user signed in there.
    using AccountPageOpener = std::function<QCoro::Task<std::optional<bool>>(QWidget *context)>;
    struct AccountPages {
        AccountPageOpener signIn;
        AccountPageOpener registration;
    };
    // The pages the guest prompt opens; the sign-in and registration pages unless set.
    void setAccountPages(AccountPages pages) { m_accountPages = std::move(pages); }

signals:
    // A collection with entries was asked for (true: the saved items, false: the liked articles).
    void collectionRequested(bool saved);
    // The sheet of books being read opened.
    void readingBookshelfOpened();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    QWidget *buildHeader();
    QWidget *buildStatsSection();
    QWidget *buildLoginPrompt();
    QWidget *buildMenuSection();
    QWidget *buildAppVersionCard();
    QWidget *buildMediaSection();
    QWidget *buildReaderActivitySection();
    QWidget *buildAiQuotaSection();
    QWidget *buildAiArticlesSection();
    QWidget *buildReminderPlace();
    // An empty place, kept in the column's order, for a section another part of the program fills.
    QWidget *sectionPlace(const char *name);

    // The support panel of a signed-in user: the inbox for an administrator, else the user's own chat.
    QWidget *buildSupportPanel();
    QCoro::Task<> openSupport();
    QCoro::Task<> navigateToLogin();
    QCoro::Task<> navigateToRegistration();
    QCoro::Task<> afterAccountPage(AccountPageOpener opener);
    QCoro::Task<> openPurchasedCourses();
    QCoro::Task<> openCollection(bool saved);
    void openSettingsDialog();
    QCoro::Task<> handleLogout();
    QCoro::Task<> handleDeleteAccount();
    // withRemote: the statistics are refreshed from the server too when the page closes.
    // The article reader on the article; the figures are read again once it closes.
    QCoro::Task<> openArticleReader(QString articleId, bool withRemote = false);
    QCoro::Task<> openReadingBookshelf();
    QCoro::Task<> openContinueMediaEntry(MediaProgressEntry entry);
    QCoro::Task<> pullToRefresh();
    void showAiNotice(const ProfileAiNotice &notice);
    QCoro::Task<> openDownloadedReadingBook(BookModel book);
    template<typename Entry>
    QCoro::Task<> removeArticle(Entry entry, std::function<void(bool)> done);
    QCoro::Task<> confirmRemoveDownloadedBook(BookModel book, std::function<void(bool)> done);

    Clock &m_clock;
    AccountPages m_accountPages;
    ProfileController *m_controller;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    // Where the percentile gauge's next animation starts.
    double m_gaugeShown = 0;
    ProfileColumn *m_column;
    std::optional<SupportScreenContext> m_support;
    ReadingReminderService *m_reminders = nullptr;
    // Kept from one column to the next while the user stays, with what it shows and any picker it has open.
    QPointer<ReadingReminderPanel> m_reminderPanel;
    // A rebuild waits for the open dialog to close.
    bool m_rebuildWaiting = false;
    QMetaObject::Connection m_scriptFollowed;
};
