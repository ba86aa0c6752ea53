#include "app/services/support/support_notification_service.h"

#include "app/platform/desktop/dbus_local_notifications.h"
#include "app/platform/desktop/local_notifications.h"
#include "app/platform/desktop/push_messaging.h"
#include "app/platform/desktop/unavailable_push_messaging.h"
#include "app/platform/system/platform_words.h"
#include "app/services/account/auth_reply_reader.h"
#include "app/services/account/user_service.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/support/support_message_service.h"
#include "app/services/support/support_texts.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/clock.h"

namespace {

const char *const kNameIdentifierClaim = "http://schemas.xmlsoap.org/ws/2005/05/identity/claims/nameidentifier";

std::optional<QString> userIdOf(const std::optional<UserModel> &user)
{
    return user && user->isLoggedIn() ? user->id : std::nullopt;
}

bool isAdmin(const std::optional<UserModel> &user)
{
    return user && user->isAdmin();
}

} // namespace

SupportNotificationService::SupportNotificationService(Dependencies dependencies, QObject *parent)
    : QObject(parent)
    , m_clock(dependencies.clock)
    , m_ownedUser(std::move(dependencies.user))
    , m_user(m_ownedUser ? m_ownedUser.get() : &UserService::instance())
    , m_messages(std::move(dependencies.messages))
    , m_local(std::move(dependencies.localNotifications))
    , m_push(std::move(dependencies.push))
    , m_preferences(std::move(dependencies.preferences))
{
}

SupportNotificationService::~SupportNotificationService()
{
    ++m_generation;
    m_poll.cancel();
}

QCoro::Task<std::shared_ptr<KvStore>> SupportNotificationService::preferences()
{
    if (m_preferences) {
        std::shared_ptr<KvStore> store = m_preferences; // co_return moves from what it is given
        co_return store;
    }
    QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
    const PrefsStore store = co_await std::move(opening);
    co_return store.sharedStore();
}

void SupportNotificationService::start()
{
    if (m_started)
        return;
    m_started = true;
    m_sessionSubscription = m_user->sessionChanges().listen(
        [this](const SessionChange &) { GlobalErrorHandler::startGuarded(handleSessionChange()); });
}

QCoro::Task<> SupportNotificationService::handleSessionChange()
{
    const QPointer<SupportNotificationService> self = this;
    std::optional<QString> token;
    try {
        QCoro::Task<std::optional<QString>> reading = m_user->getAuthToken();
        token = co_await std::move(reading);
    } catch (const std::exception &) {
        if (self)
            bindUser(std::nullopt);
        co_return;
    }
    if (!self)
        co_return;
    if (!token || token->isEmpty()) {
        bindUser(std::nullopt);
    } else if (m_bound && tokenSubject(*token) != userIdOf(m_bound)) {
        // Another account signed in: the old one's state goes before the new user is fetched.
        bindUser(std::nullopt);
    }
    QCoro::Task<> syncing = syncAccount();
    co_await std::move(syncing);
}

std::optional<QString> SupportNotificationService::tokenSubject(const QString &token)
{
    const std::optional<ordered_json> claims = AuthReplyReader::decodeJwtPayload(token);
    if (!claims || !claims->is_object())
        return std::nullopt;
    for (const char *key : {"sub", "nameid", kNameIdentifierClaim}) {
        const auto it = claims->find(key);
        if (it != claims->end() && !it->is_null())
            return UserModel::textOf(*it);
    }
    return std::nullopt;
}

QCoro::Task<> SupportNotificationService::syncAccount()
{
    const QPointer<SupportNotificationService> self = this;
    const quint64 generation = m_generation;
    std::optional<UserModel> user;
    try {
        QCoro::Task<std::optional<UserModel>> fetching = m_user->getCurrentUser();
        user = co_await std::move(fetching);
    } catch (const std::exception &) {
        co_return;
    }
    if (!self || generation != m_generation)
        co_return; // the binding changed meanwhile: this answer is for an account no longer followed
    bindUser(std::move(user));
}

QCoro::Task<> SupportNotificationService::followCurrentAccount()
{
    const QPointer<SupportNotificationService> self = this;
    start();
    std::optional<UserModel> stored;
    try {
        QCoro::Task<std::optional<UserModel>> loading = m_user->loadLocalUserData();
        stored = co_await std::move(loading);
    } catch (const std::exception &) {
        // The server's user follows below.
    }
    if (!self)
        co_return;
    bindUser(std::move(stored));
    QCoro::Task<> syncing = syncAccount();
    co_await std::move(syncing);
}

void SupportNotificationService::bindUser(std::optional<UserModel> user)
{
    start();
    if (!userIdOf(user))
        user.reset();
    const std::optional<QString> newId = userIdOf(user);
    const std::optional<QString> oldId = userIdOf(m_bound);
    if (newId == oldId && isAdmin(user) == isAdmin(m_bound))
        return;
    const bool wasBound = m_bound.has_value();
    if (wasBound && newId != oldId) {
        // Preparing the next account waits for this, so the old token is deleted before a new one registers.
        auto reset = std::make_shared<CompletionGate>();
        m_pushReset = reset;
        QCoro::Task<> resetting
            = [](QPointer<SupportNotificationService> self, std::shared_ptr<CompletionGate> done) -> QCoro::Task<> {
            if (self) {
                QCoro::Task<> clearing = self->resetPushToken();
                co_await std::move(clearing);
            }
            done->open();
        }(this, reset);
        GlobalErrorHandler::startGuarded(std::move(resetting));
    }
    ++m_generation;
    m_bound = std::move(user);
    m_summary = SupportSummary {};
    m_enabled = false;
    m_lastNotified = 0;
    m_poll.cancel();
    if (wasBound)
        m_accountChanges.add({});
    emit changed();
    if (m_bound)
        GlobalErrorHandler::startGuarded(prepareAccount(m_generation));
}

QCoro::Task<> SupportNotificationService::prepareAccount(quint64 generation)
{
    const QPointer<SupportNotificationService> self = this;
    const auto current = [&self, generation] { return self && self->m_generation == generation; };
    QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
    const std::shared_ptr<KvStore> store = co_await std::move(opening);
    if (!current())
        co_return;
    const QString id = *userIdOf(m_bound);
    m_enabled = store->getBool(kEnabledKeyPrefix + id).value_or(false);
    m_lastNotified = store->getInt(kNotifiedKeyPrefix + id).value_or(0);
    if (const std::shared_ptr<CompletionGate> reset = m_pushReset) {
        co_await reset->wait();
        if (!current())
            co_return;
    }
    QCoro::Task<> initializing = ensureInitialized();
    co_await std::move(initializing);
    if (!current())
        co_return;
    if (pollAllowed())
        startPoll();
    QCoro::Task<> refreshing = refresh();
    co_await std::move(refreshing);
    if (!current())
        co_return;
    if (m_enabled)
        GlobalErrorHandler::startGuarded(registerToken());
    flushOpen();
}

bool SupportNotificationService::pollAllowed() const
{
    return m_lifecycle == AppLifecycleState::Resumed || m_lifecycle == AppLifecycleState::Inactive;
}

void SupportNotificationService::startPoll()
{
    m_poll = m_clock.periodic(kPollInterval, [this] { GlobalErrorHandler::startGuarded(refresh()); });
}

void SupportNotificationService::didChangeAppLifecycleState(AppLifecycleState state)
{
    m_lifecycle = state;
    if (!m_bound || !pollAllowed()) {
        m_poll.cancel();
        return;
    }
    if (state == AppLifecycleState::Inactive) {
        // Focus moved to another window: the poll goes on as it was.
        if (!m_poll.isActive())
            startPoll();
        return;
    }
    startPoll();
    GlobalErrorHandler::startGuarded(refresh());
    if (m_enabled)
        GlobalErrorHandler::startGuarded(registerToken());
}

QCoro::Task<> SupportNotificationService::refresh()
{
    // One refresh at a time per account: one still out for a previous account does not hold up this one's.
    if (!m_bound || m_refreshingGeneration == m_generation)
        co_return;
    const quint64 generation = m_generation;
    m_refreshingGeneration = generation;
    const QPointer<SupportNotificationService> self = this;
    const auto current = [&self, generation] { return self && self->m_generation == generation; };
    try {
        QCoro::Task<SupportSummary> fetching = m_messages->summary();
        const SupportSummary summary = co_await std::move(fetching);
        if (current()) {
            m_summary = summary;
            emit changed();
            bool still = true;
            if (summary.unreadCount == 0) {
                QCoro::Task<> cancelling = m_local->cancel(kNotificationId);
                co_await std::move(cancelling);
                still = current();
            }
            if (still && m_enabled && summary.latestUnreadId && *summary.latestUnreadId > m_lastNotified) {
                const QString body
                    = isAdmin(m_bound) ? SupportTexts::notificationBodyForAdmin : SupportTexts::notificationBodyForUser;
                QCoro::Task<> showing = m_local->show(
                    kNotificationId, SupportTexts::notificationTitle, body, summary.latestOwnerId.value_or(QString()));
                co_await std::move(showing);
                if (current()) {
                    m_lastNotified = *summary.latestUnreadId;
                    const QString key = kNotifiedKeyPrefix + *userIdOf(m_bound);
                    QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
                    const std::shared_ptr<KvStore> store = co_await std::move(opening);
                    QCoro::Task<bool> storing = store->setInt(key, *summary.latestUnreadId);
                    co_await std::move(storing);
                }
            }
        }
    } catch (const std::exception &) {
        // The previous summary stays; the next poll tries again.
    }
    if (self && m_refreshingGeneration == generation)
        m_refreshingGeneration.reset();
}

QCoro::Task<> SupportNotificationService::ensureInitialized()
{
    if (!m_initialized) {
        m_initialized = std::make_shared<CompletionGate>();
        GlobalErrorHandler::startGuarded(initializeOnce());
    }
    const std::shared_ptr<CompletionGate> initialized = m_initialized;
    co_await initialized->wait();
}

QCoro::Task<> SupportNotificationService::ensureLocalReady()
{
    if (!m_initialized) {
        m_initialized = std::make_shared<CompletionGate>();
        GlobalErrorHandler::startGuarded(initializeOnce());
    }
    const std::shared_ptr<CompletionGate> ready = m_localReady;
    co_await ready->wait();
}

QCoro::Task<> SupportNotificationService::initializeOnce()
{
    const QPointer<SupportNotificationService> self = this;
    const std::shared_ptr<CompletionGate> localReady = m_localReady;
    const std::shared_ptr<CompletionGate> initialized = m_initialized;
    try {
        QCoro::Task<> starting = m_local->initialize([self](std::optional<QString> payload) {
            if (self)
                self->handleLocalOpen(std::move(payload));
        });
        co_await std::move(starting);
        if (self) {
            QCoro::Task<std::optional<QString>> asking = m_local->launchPayload();
            const std::optional<QString> launch = co_await std::move(asking);
            if (self && launch)
                handleLocalOpen(launch);
        }
    } catch (const std::exception &) {
        // Notifications then cannot be shown; the rest of support works on.
    }
    localReady->open();
    if (self) {
        try {
            PushMessaging::Handlers handlers;
            handlers.onMessage = [self](const ordered_json &data) {
                if (self && json::string(data, "kind") == u"support")
                    GlobalErrorHandler::startGuarded(self->refresh());
            };
            handlers.onOpened = [self](const ordered_json &data) {
                if (self && json::string(data, "kind") == u"support")
                    self->queueOpen(json::toString(data.value("ownerId", ordered_json())));
            };
            handlers.onTokenRenewed = [self] {
                if (self && self->m_enabled)
                    GlobalErrorHandler::startGuarded(self->registerToken());
            };
            QCoro::Task<> starting = m_push->initialize(std::move(handlers));
            co_await std::move(starting);
            if (self) {
                m_pushReady = true;
                QCoro::Task<std::optional<ordered_json>> asking = m_push->launchMessage();
                const std::optional<ordered_json> launch = co_await std::move(asking);
                if (self && launch && json::string(*launch, "kind") == u"support")
                    queueOpen(json::toString(launch->value("ownerId", ordered_json())));
            }
        } catch (const std::exception &) {
            if (self)
                m_pushReady = false; // support notifications then come only while the program runs
        }
    }
    initialized->open();
}

QCoro::Task<bool> SupportNotificationService::requestLocalPermissions()
{
    const QPointer<SupportNotificationService> self = this;
    QCoro::Task<> waiting = ensureLocalReady();
    co_await std::move(waiting);
    if (!self)
        co_return false;
    try {
        QCoro::Task<bool> asking = m_local->requestPermission();
        const bool granted = co_await std::move(asking);
        co_return granted;
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<QString> SupportNotificationService::enableNotifications()
{
    const QPointer<SupportNotificationService> self = this;
    const std::optional<QString> id = userIdOf(m_bound);
    if (!id)
        co_return SupportTexts::enableSignInFirst;
    QCoro::Task<> initializing = ensureInitialized();
    co_await std::move(initializing);
    if (!self)
        co_return SupportTexts::enableFailed;
    const quint64 generation = m_generation;
    try {
        bool granted = false;
        if (m_pushReady) {
            QCoro::Task<bool> asking = m_push->requestPermission();
            granted = co_await std::move(asking);
        } else {
            QCoro::Task<bool> asking = m_local->requestPermission();
            granted = co_await std::move(asking);
        }
        if (!self)
            co_return SupportTexts::enableFailed;
        if (generation == m_generation) {
            m_enabled = granted;
            emit changed();
        }
        QCoro::Task<std::shared_ptr<KvStore>> opening = preferences();
        const std::shared_ptr<KvStore> store = co_await std::move(opening);
        QCoro::Task<bool> storing = store->setBool(kEnabledKeyPrefix + *id, granted);
        co_await std::move(storing);
        if (!granted)
            co_return SupportTexts::enableRefused;
        if (!self)
            co_return SupportTexts::enableFailed;
        QCoro::Task<> registering = registerToken();
        co_await std::move(registering);
        if (!self)
            co_return SupportTexts::enableFailed;
        QCoro::Task<> refreshing = refresh();
        co_await std::move(refreshing);
        if (!self)
            co_return SupportTexts::enableFailed;
        co_return m_pushReady ? SupportTexts::enabledWithPush : SupportTexts::enabledWhileOpen;
    } catch (const std::exception &) {
        co_return SupportTexts::enableFailed;
    }
}

QCoro::Task<> SupportNotificationService::registerToken()
{
    const QPointer<SupportNotificationService> self = this;
    const quint64 generation = m_generation;
    if (!m_pushReady || !m_enabled || !m_bound)
        co_return;
    try {
        QCoro::Task<std::optional<QString>> asking = m_push->deviceToken();
        const std::optional<QString> token = co_await std::move(asking);
        if (!self || !token || token->isEmpty() || generation != m_generation)
            co_return;
        QCoro::Task<> registering
            = m_messages->registerDevice(*token, QString::fromLatin1(PlatformWords::kSupportDevicePlatform));
        co_await std::move(registering);
    } catch (const std::exception &) {
        // The next resume or renewal registers again.
    }
}

QCoro::Task<> SupportNotificationService::resetPushToken()
{
    const QPointer<SupportNotificationService> self = this;
    try {
        QCoro::Task<> cancelling = m_local->cancel(kNotificationId);
        co_await std::move(cancelling);
    } catch (const std::exception &) {
    }
    if (!self || !m_pushReady)
        co_return;
    try {
        QCoro::Task<> deleting = m_push->deleteDeviceToken();
        co_await std::move(deleting);
    } catch (const std::exception &) {
    }
}

void SupportNotificationService::handleLocalOpen(std::optional<QString> payload)
{
    if (payload) {
        const std::optional<ordered_json> root = json::parse(payload->toStdString());
        if (root && root->is_object() && json::string(*root, "kind") == u"reading") {
            const auto owner = root->find("ownerId");
            const auto book = root->find("bookId");
            if (owner != root->end() && owner->is_string() && book != root->end() && book->is_string()) {
                m_pendingReading = QMap<QString, QString> {
                    {QStringLiteral("ownerId"), QString::fromStdString(owner->get<std::string>())},
                    {QStringLiteral("bookId"), QString::fromStdString(book->get<std::string>())}};
                consumePendingReadingOpen();
                return;
            }
        }
    }
    queueOpen(std::move(payload));
}

void SupportNotificationService::queueOpen(std::optional<QString> ownerId)
{
    // A notification without a thread owner opens the inbox, never a chat of an empty owner.
    if (ownerId && ownerId->trimmed().isEmpty())
        ownerId.reset();
    m_pendingOwner = std::move(ownerId);
    m_openPending = true;
    flushOpen();
}

void SupportNotificationService::flushOpen()
{
    if (!m_openPending || !m_bound || !m_openRequests.hasListener())
        return;
    m_openPending = false;
    m_openRequests.add(isAdmin(m_bound) ? m_pendingOwner : std::nullopt);
}

void SupportNotificationService::consumePendingReadingOpen()
{
    if (!m_pendingReading || !m_readingOpenRequests.hasListener())
        return;
    m_readingOpenRequests.add(*std::exchange(m_pendingReading, std::nullopt));
}
