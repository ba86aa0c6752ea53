/*
 * Puts a real recommendation service, with real HTTP clients, in front of a local server and lets
 * tests run its coroutines on a fake clock. The helpers read and write the same preferences and
 * tokens the service uses, so a test can prepare or inspect its state from outside.
 */
#include "tests/app/services/recommendations/recommendation_stand_in.h"

#include "app/services/account/user_service.h"
#include "app/services/recommendations/recommendation_event_queue.h"

ApiSettings RecommendationServer::settings() const
{
    ApiSettings settings;
    settings.primaryBaseUrl = standIn.url({}).toString();
    return settings;
}

// RecommendationServer is an earlier base than SessionStandIn, so the server already exists when
// settings() asks for its address.
RecommendationStandIn::RecommendationStandIn()
    : SessionStandIn(settings())
    , m_userWire(std::make_unique<QtHttpClient>(standIn.clientOptions()))
{
    auto wire = std::make_unique<QtHttpClient>(standIn.clientOptions());
    // Taken before the client moves into the service's chain; the pointer is valid only as long as
    // the service keeps it.
    m_wire = wire.get();
    m_users = userServiceOver(*m_userWire);
    RecommendationService::Context context {{api, region, deviceIds, clock}, preferences, &tokens, m_users.get(),
        &interests,
        [this](const std::optional<QString> &, const QString &title) { return summaryTitles.contains(title); }};
    service = std::make_unique<RecommendationService>(std::move(context), chainOver(std::move(wire)));
    runTask(clock, interests.ensureLoaded());
}

RecommendationStandIn::~RecommendationStandIn() = default;

RunTaskOptions RecommendationStandIn::options(std::function<int()> heldAtServer) const
{
    RunTaskOptions options;
    // Requests run in real time, outside the fake clock. With one held, two active requests still
    // count as pending, but one does not.
    options.outsideWorkPending = [this, heldAtServer] {
        const int held = heldAtServer ? heldAtServer() : 0;
        return m_wire->activeRequestCount() + m_userWire->activeRequestCount() > held;
    };
    return options;
}

void RecommendationStandIn::finishReplay()
{
    run(service->replayFinished());
}

QString RecommendationStandIn::storedToken()
{
    return runTask(clock, tokens.readToken()).value_or(QStringLiteral("none"));
}

void RecommendationStandIn::routeRefresh(const QString &access)
{
    standIn.route("POST", QStringLiteral("/api/Auth/refresh-token"),
        StandInAnswer::json(QByteArray::fromStdString(ordered_json {{"accessToken", access}}.dump())));
}

QStringList RecommendationStandIn::queued() const
{
    return preferences->getStringList(RecommendationEventQueue::kStoreKey).value_or(QStringList());
}

void RecommendationStandIn::storeQueue(const QStringList &entries)
{
    runTask(clock, preferences->setStringList(RecommendationEventQueue::kStoreKey, entries));
}
