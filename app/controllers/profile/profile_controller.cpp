/*
 * Loads the profile's user, statistics and version in coroutines and reports every new state
 * through changed(). The stored user is applied before the server's answer, and a sync with the
 * server shows device and cached figures before the fetched ones. The controller can be destroyed
 * or change accounts during a wait, so the loading coroutines hold a QPointer and compare a
 * generation counter before they touch members again. m_syncInFlight lets one sync run at a time;
 * logout, deletion and a change of account raise m_sessionGeneration, which disowns the sync still
 * running.
 */
#include "app/controllers/profile/profile_controller.h"

#include "app/controllers/profile/profile_activity_rules.h"
#include "app/controllers/profile/profile_media_rules.h"
#include "app/services/account/profile_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/completion_gate.h"
#include "app/utils/errors/user_error.h"

#include <QDebug>
#include <QPointer>

using namespace Qt::StringLiterals;

// m_ai reads the member m_sources, because the parameter has already been moved from. This relies
// on m_sources being declared before m_ai in the class.
ProfileController::ProfileController(Clock &clock, Sources sources, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
    , m_ai(new ProfileAiGeneration(clock, m_sources.ai, this))
{
    connect(m_ai, &ProfileAiGeneration::changed, this, &ProfileController::changed);
    connect(m_ai, &ProfileAiGeneration::statsReloadRequested, this, [this] {
        // A job may end after the user has signed out, and then there are no statistics to
        // refresh.
        if (isSignedIn())
            GlobalErrorHandler::startGuarded(syncUserStats(true));
    });
}

ProfileController::~ProfileController() = default;

void ProfileController::start()
{
    // Subscribing comes before the loads, so a session change that happens while they run is
    // noticed.
    subscribe();
    GlobalErrorHandler::startGuarded(loadAppVersionInfo(false));
    GlobalErrorHandler::startGuarded(loadUserData());
}

QString ProfileController::formattedAppVersionLabel(const QString &version, const QString &build)
{
    const QString trimmedVersion = version.trimmed();
    const QString trimmedBuild = build.trimmed();
    // Without a version the build is not shown either. Otherwise " 1.4.2 " with "57" gives "v1.4.2
    // (57)", and "V2.0" with "0" gives "V2.0".
    if (trimmedVersion.isEmpty())
        return u"—"_s;
    QString label = trimmedVersion;
    if (!label.startsWith(u'v') && !label.startsWith(u'V'))
        label.prepend(u'v');
    if (!trimmedBuild.isEmpty() && trimmedBuild != u"0"_s)
        label += u" ("_s + trimmedBuild + u')';
    return label;
}

QString ProfileController::deletionFailureText(const std::exception &error)
{
    // A UserError carries a text meant for the user, while other exceptions offer only what(),
    // read as UTF-8.
    const auto *userError = dynamic_cast<const UserError *>(&error);
    const QString text = userError ? userError->message() : QString::fromUtf8(error.what());
    return ProfileTexts::deleteFailedPrefix + ProfileTexts::exceptionPrefix + text;
}

void ProfileController::subscribe()
{
    // Both watchers are optional sources. The returned subscription is kept in a member because
    // the listener is called only as long as it lives.
    if (m_sources.watchLocalChanges)
        m_localChanges = m_sources.watchLocalChanges([this] {
            if (isSignedIn())
                GlobalErrorHandler::startGuarded(syncUserStats(false));
        });
    // A sign-in or sign-out on another screen shows here at once.
    if (m_sources.watchSessionChanges)
        m_sessionChanges
            = m_sources.watchSessionChanges([this] { GlobalErrorHandler::startGuarded(loadUserData(true)); });
}

void ProfileController::setUser(std::optional<UserModel> user)
{
    // An absent user and a user without an id both count as none here, so a sign-out also differs
    // from an account that has an id.
    const std::optional<QString> before = m_user ? m_user->id : std::nullopt;
    const std::optional<QString> after = user ? user->id : std::nullopt;
    // The same id keeps the statistics and the running sync, as when the server's copy of the user
    // replaces the stored one. The first user set after none skips the reset too, since nothing of
    // a previous account is held.
    if (m_user && before != after) {
        // Another account: a sync still running for the previous one neither lands nor blocks this one's.
        ++m_sessionGeneration;
        // The disowned sync will not lower this flag itself, because its generation no longer
        // matches. Left raised, it would make every later sync return at once.
        m_syncInFlight = false;
        m_statsLoading = false;
        m_lastRemoteRefresh.reset();
        m_overview.reset();
        clearStatistics();
        m_ai->clear();
    }
    m_user = std::move(user);
    m_loading = false;
}

QCoro::Task<> ProfileController::loadUserData(bool quiet)
{
    QPointer self = this;
    // The newest load wins: if load 2 begins while load 1 waits, load 1 finds 2 instead of its own
    // 1 and leaves without applying its answer.
    const quint64 generation = ++m_loadGeneration;
    if (!quiet) {
        m_loading = true;
        emit changed();
    }
    try {
        QCoro::Task<std::optional<UserModel>> reading = m_sources.loadLocalUser();
        std::optional<UserModel> local = co_await std::move(reading);
        if (!self || generation != m_loadGeneration)
            co_return;
        // A missing stored user is not taken as signed out yet; the loading state stays until the
        // server read below has answered.
        if (local) {
            setUser(local);
            emit changed();
            if (local->isLoggedIn()) {
                startStatsAutoRefresh();
                GlobalErrorHandler::startGuarded(syncUserStats(false));
            }
        }
    } catch (const std::exception &error) {
        // A failed local read is only logged, so the server read below still gets its turn.
        qDebug().noquote() << u"Профильді жүктеу қатесі: "_s + QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    try {
        QCoro::Task<std::optional<UserModel>> fetching = m_sources.fetchCurrentUser();
        std::optional<UserModel> current = co_await std::move(fetching);
        if (!self || generation != m_loadGeneration)
            co_return;
        // No user from the server falls back to the stored one, read again because it may have
        // changed during the fetch. If that is none too, setUser(nullopt) leaves the page signed
        // out.
        if (!current) {
            QCoro::Task<std::optional<UserModel>> rereading = m_sources.loadLocalUser();
            current = co_await std::move(rereading);
            if (!self || generation != m_loadGeneration)
                co_return;
        }
        setUser(std::move(current));
        // The fresh user may have lost the administrator or editor role, so a job followed under
        // the old role is forgotten.
        if (!canUseAiArticleGeneration())
            m_ai->clear();
        if (isSignedIn()) {
            startStatsAutoRefresh();
            GlobalErrorHandler::startGuarded(syncUserStats(true));
        } else {
            stopStatsAutoRefresh();
            clearStatistics();
        }
        emit changed();
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Профильді жүктеу қатесі: "_s + QString::fromUtf8(error.what());
        // A failure keeps the user already shown and only ends the loading state. An outdated load
        // leaves the flag alone, since the newer one still needs it.
        if (self && generation == m_loadGeneration) {
            m_loading = false;
            emit changed();
        }
    }
}

QCoro::Task<> ProfileController::loadAppVersionInfo(bool forceCheck)
{
    QPointer self = this;
    try {
        // The installed version is published before the update check begins, so the label does not
        // wait for the network.
        const auto [version, build] = m_sources.package();
        m_version = version.trimmed();
        m_build = build.trimmed();
        m_checkingUpdate = true;
        emit changed();
        // Ignores what the user dismissed elsewhere: the profile always tells that an update exists.
        QCoro::Task<std::optional<UpdateInfo>> checking = m_sources.checkForUpdates(forceCheck);
        std::optional<UpdateInfo> info = co_await std::move(checking);
        if (!self)
            co_return;
        m_updateInfo = std::move(info);
        m_checkingUpdate = false;
        emit changed();
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Нұсқаны тексеру қатесі: "_s + QString::fromUtf8(error.what());
        if (self) {
            // m_updateInfo is not touched on failure, so an update found by an earlier check stays
            // visible.
            m_checkingUpdate = false;
            emit changed();
        }
    }
}

void ProfileController::applyOverview(const ProfileOverview &overview)
{
    m_overview = overview;
    m_readingCount = overview.readingBookCount;
    m_likedCount = overview.likedCount;
}

void ProfileController::clearStatistics()
{
    // The counts become a known 0 rather than none, so statLoading() does not treat them as
    // awaited.
    m_readingCount = 0;
    m_likedCount = 0;
    m_local = {};
    m_insight.reset();
    m_leaderboard.reset();
}

// Runs in two stages. The device's figures, and with withRemote the cached ones, are applied
// first; then the server's replace them. Exceptions are logged here and do not reach the caller.
QCoro::Task<> ProfileController::syncUserStats(bool withRemote)
{
    if (m_syncInFlight)
        co_return; // dropped, not queued
    m_syncInFlight = true;
    QPointer self = this;
    const quint64 generation = m_sessionGeneration;
    const auto localRead = std::make_shared<CompletionGate>();
    m_syncLocalRead = localRead;
    // Opens the gate on every way out, including an exception or an early return. Without it a
    // refreshLocalStats() waiting on this sync would hang when the local read fails. The shared
    // pointer keeps the gate valid even if the controller is gone.
    struct OpenWhenDone {
        std::shared_ptr<CompletionGate> gate;
        ~OpenWhenDone() { gate->open(); }
    } openWhenDone {localRead};
    if (withRemote) {
        m_statsLoading = true;
        emit changed();
    }
    try {
        // Everything starts before the first wait.
        QCoro::Task<ProfileLocalStats> local = m_sources.loadLocalStats();
        // These stay empty in a local sync, and the reader figures also when their source is not
        // set; each is awaited only if it holds a task.
        std::optional<QCoro::Task<std::optional<ProfileOverview>>> cached;
        std::optional<QCoro::Task<ProfileReaderFigures>> cachedFigures;
        std::optional<QCoro::Task<ProfileOverview>> fresh;
        std::optional<QCoro::Task<ProfileReaderFigures>> freshFigures;
        if (withRemote) {
            cached.emplace(m_sources.loadCachedOverview());
            if (m_sources.loadCachedReaderFigures)
                cachedFigures.emplace(m_sources.loadCachedReaderFigures());
            fresh.emplace(m_sources.fetchOverview());
            if (m_sources.fetchReaderFigures)
                freshFigures.emplace(m_sources.fetchReaderFigures());
        }
        ProfileLocalStats stats = co_await std::move(local);
        std::optional<ProfileOverview> stored;
        if (cached)
            stored = co_await std::move(*cached);
        ProfileReaderFigures storedFigures;
        if (cachedFigures)
            storedFigures = co_await std::move(*cachedFigures);
        if (!self || generation != m_sessionGeneration)
            co_return; // closed, or the session was reset meanwhile
        if (stored)
            applyOverview(*stored);
        // Cached figures only fill in: a missing one leaves the value on screen as it is.
        if (storedFigures.insight)
            m_insight = storedFigures.insight;
        if (storedFigures.leaderboard)
            m_leaderboard = storedFigures.leaderboard;
        m_local = std::move(stats);
        emit changed();
        // Opened only after m_local is replaced, so a waiting sheet wakes to the new collections
        // without waiting for the server.
        localRead->open();
        if (fresh) {
            // A failed fetch throws here, at the wait, when the cached figures are already shown;
            // they then remain on screen.
            ProfileOverview overview = co_await std::move(*fresh);
            ProfileReaderFigures figures;
            if (freshFigures)
                figures = co_await std::move(*freshFigures);
            if (!self || generation != m_sessionGeneration)
                co_return;
            applyOverview(overview);
            // A figure the server did not give keeps the one shown.
            if (figures.insight)
                m_insight = figures.insight;
            if (figures.leaderboard)
                m_leaderboard = figures.leaderboard;
            // Stamped only after a complete refresh. A failed one leaves the old time, so a later
            // timer tick tries the server again.
            m_lastRemoteRefresh = m_clock.nowUtcMicros();
            m_statsLoading = false;
            emit changed();
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << u"Статистиканы жүктеу қатесі: "_s + QString::fromUtf8(error.what());
        if (self && withRemote && generation == m_sessionGeneration) {
            m_statsLoading = false;
            emit changed();
        }
    }
    // A sync from an earlier session must not lower the flag, because it may now belong to the new
    // session's sync.
    if (self && generation == m_sessionGeneration)
        m_syncInFlight = false;
}

QCoro::Task<> ProfileController::refreshLocalStats()
{
    if (m_syncInFlight && m_syncLocalRead && !m_syncLocalRead->isOpen()) {
        // A local copy keeps the gate alive during the wait, as a later sync replaces
        // m_syncLocalRead and the controller itself may be destroyed.
        const std::shared_ptr<CompletionGate> read = m_syncLocalRead;
        co_await read->wait();
        co_return;
    }
    QCoro::Task<> syncing = syncUserStats(false);
    co_await std::move(syncing);
}

void ProfileController::startStatsAutoRefresh()
{
    // loadUserData() can call this twice, for the stored user and the server's; cancelling first
    // leaves one timer, and the interval starts over.
    stopStatsAutoRefresh();
    m_statsTimer = m_clock.periodic(kStatsInterval, [this] { onStatsTick(); });
}

void ProfileController::stopStatsAutoRefresh()
{
    m_statsTimer.cancel();
}

void ProfileController::onStatsTick()
{
    if (!isSignedIn())
        return;
    const qint64 remoteAfter = std::chrono::duration_cast<std::chrono::microseconds>(kRemoteInterval).count();
    // Elapsed time counts from the end of the last successful refresh. With ticks every 12 s, one
    // at 59 s stays local and the next, at 71 s, goes to the server. No time at all, as after a
    // reset, means remote at once.
    const bool remote = !m_lastRemoteRefresh || m_clock.nowUtcMicros() - *m_lastRemoteRefresh >= remoteAfter;
    GlobalErrorHandler::startGuarded(syncUserStats(remote));
}

void ProfileController::resumed()
{
    // Asks the server whatever the time since the last refresh, unlike the timer's tick.
    if (isSignedIn())
        GlobalErrorHandler::startGuarded(syncUserStats(true));
}

QCoro::Task<> ProfileController::logout()
{
    QPointer self = this;
    QCoro::Task<> leaving = m_sources.logout();
    // A failed logout throws here and reaches the caller before anything is reset, so the user
    // stays signed in on the page.
    co_await std::move(leaving);
    if (!self)
        co_return;
    stopStatsAutoRefresh();
    m_ai->stopPolling();
    resetSessionState();
}

QCoro::Task<> ProfileController::deleteAccount()
{
    QPointer self = this;
    QCoro::Task<> deleting = m_sources.deleteAccount();
    co_await std::move(deleting);
    if (!self)
        co_return;
    stopStatsAutoRefresh();
    m_ai->stopPolling();
    resetSessionState();
}

void ProfileController::resetSessionState()
{
    // Raised along with the reset, so a sync waiting at this moment can neither refill the cleared
    // figures nor touch the flag lowered below.
    ++m_sessionGeneration;
    m_user.reset();
    m_loading = false;
    m_statsLoading = false;
    m_syncInFlight = false;
    m_local = {};
    m_lastRemoteRefresh.reset();
    m_readingCount = 0;
    m_likedCount = 0;
    m_overview.reset();
    m_insight.reset();
    m_leaderboard.reset();
    m_ai->clear();
    emit changed();
}

void ProfileController::forgetLikedArticle(const QString &articleId)
{
    // Changes only the list in memory; the stored entry is removed by the source that
    // removeLikedArticle() calls.
    m_local.likedArticles.removeIf([&](const LikedArticleEntry &entry) { return entry.articleId == articleId; });
    emit changed();
}

void ProfileController::forgetSavedArticle(const QString &articleId)
{
    m_local.savedArticles.removeIf([&](const SavedArticleEntry &entry) { return entry.articleId == articleId; });
    emit changed();
}

void ProfileController::forgetDownloadedBook(const QString &bookId)
{
    m_local.downloadedBooks.removeIf([&](const BookModel &book) { return book.id == bookId; });
    emit changed();
}

QCoro::Task<bool> ProfileController::removeLikedArticle(LikedArticleEntry entry)
{
    const QString id = entry.articleId.trimmed();
    if (id.isEmpty() || !m_sources.removeLikedArticle)
        co_return false;
    QPointer self = this;
    QCoro::Task<> removing = m_sources.removeLikedArticle(entry);
    // A failure leaves through this wait, so the entry stays in the list. After a success the
    // result is true even if the controller closed meanwhile; only the list update is skipped.
    co_await std::move(removing);
    if (self)
        forgetLikedArticle(id);
    co_return true;
}

QCoro::Task<bool> ProfileController::removeSavedArticle(SavedArticleEntry entry)
{
    const QString id = entry.articleId.trimmed();
    if (id.isEmpty() || !m_sources.removeSavedArticle)
        co_return false;
    QPointer self = this;
    QCoro::Task<> removing = m_sources.removeSavedArticle(entry);
    co_await std::move(removing);
    if (self)
        forgetSavedArticle(id);
    co_return true;
}

QCoro::Task<bool> ProfileController::deleteDownloadedBook(BookModel book)
{
    if (!m_sources.deleteDownloadedBook)
        co_return false;
    QPointer self = this;
    // The id is copied first because the book is moved into the source on the next line and is
    // needed again after the wait.
    const QString id = book.id;
    QCoro::Task<> deleting = m_sources.deleteDownloadedBook(std::move(book));
    co_await std::move(deleting);
    if (self)
        forgetDownloadedBook(id);
    co_return true;
}

qint64 ProfileController::effectiveLikedCount() const
{
    // Without a user the account's own count is passed as none, not as 0, so the rule can tell
    // unknown from zero.
    return ProfileActivityRules::effectiveLikedCount(
        m_local.snapshot, m_insight, m_likedCount, m_user ? std::optional<qint64>(m_user->likedCount) : std::nullopt);
}

qint64 ProfileController::effectiveSavedCount() const
{
    return ProfileActivityRules::effectiveSavedCount(
        m_local.downloadedBooks.size(), m_local.savedArticles.size(), m_insight);
}

qint64 ProfileController::activityReadCount() const
{
    return ProfileActivityRules::readCount(
        m_local.snapshot, m_insight, m_local.downloadedBooks.size(), m_local.mediaSummary.completedCount);
}

std::optional<double> ProfileController::readerPercentile() const
{
    // Uses the same read count as the activity card, so the percentile and the number shown beside
    // it rest on one figure.
    return ProfileActivityRules::resolveReaderPercentile(m_insight, m_leaderboard, activityReadCount());
}

bool ProfileController::statLoading(std::optional<qint64> serverValue) const
{
    return isSignedIn() && m_statsLoading && !serverValue;
}

bool ProfileController::isReadingStatLoading() const
{
    // One downloaded book is enough to end the placeholder, even while the server's count is still
    // none.
    return statLoading(m_readingCount) && m_local.downloadedBooks.isEmpty();
}

bool ProfileController::isLikedStatLoading() const
{
    return statLoading(m_likedCount) && !ProfileActivityRules::hasLocalActionSignal(m_local.snapshot);
}

bool ProfileController::isSavedStatLoading() const
{
    const bool localSignal = !m_local.downloadedBooks.isEmpty() || !m_local.savedArticles.isEmpty();
    // Saved items have no count of their own in the overview fields kept here, so the reader
    // insight stands in for the server value.
    return isSignedIn() && m_statsLoading && !localSignal && !m_insight;
}

QCoro::Task<std::optional<ProfileMediaDestination>> ProfileController::resolveContinueEntry(MediaProgressEntry entry)
{
    QPointer self = this;
    std::optional<Course> course;
    try {
        // A source that is not set gives none, the same answer as a course that no longer exists.
        if (!m_sources.fetchCourse)
            co_return std::nullopt;
        QCoro::Task<std::optional<Course>> fetching = m_sources.fetchCourse(entry.courseId);
        course = co_await std::move(fetching);
    } catch (const std::exception &error) {
        // With the controller closed there is no page to show the error, so it is dropped instead
        // of thrown.
        if (!self)
            co_return std::nullopt;
        const auto *userError = dynamic_cast<const UserError *>(&error);
        throw UserError(
            ProfileTexts::mediaOpenFailedPrefix + (userError ? userError->message() : QString::fromUtf8(error.what())));
    }
    if (!self || !course)
        co_return std::nullopt;
    ProfileMediaDestination destination;
    destination.playable = ProfileMediaRules::buildPlayableMediaContents(*course);
    destination.position = ProfileMediaRules::indexOfContent(destination.playable, entry.contentId);
    // Tests whether a position was found, not its value: index 0, the first lesson, still opens
    // the player.
    destination.screen = destination.position ? ProfileMediaDestination::Screen::LessonPlayer
                                              : ProfileMediaDestination::Screen::CourseDetail;
    // Moved last, because the playable list above is built from the course.
    destination.course = std::move(*course);
    co_return destination;
}
