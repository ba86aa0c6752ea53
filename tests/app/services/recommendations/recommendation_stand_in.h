#pragma once

#include "app/platform/http/qt_http_client.h"
#include "app/services/recommendations/home_interest_service.h"
#include "app/services/recommendations/recommendation_service.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/run_task.h"
#include "tests/support/session_stand_in.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>

// The back end's address as the session's configuration names it.
struct RecommendationServer {
    BackendStandIn standIn;

    ApiSettings settings() const;
};

// The recommendation client, its session and an interest log against the HTTPS stand-in, on a fake clock.
class RecommendationStandIn : public testing::Test, public RecommendationServer, public SessionStandIn {
protected:
    static inline const QString kEvents = QStringLiteral("/api/recommendations/events");
    static inline const QString kFeed = QStringLiteral("/api/recommendations/feed");

    RecommendationStandIn();
    ~RecommendationStandIn() override;

    // heldAtServer: how many requests under way the server holds on purpose (the fake clock moves past them).
    template<typename T>
    T run(QCoro::Task<T> task, std::function<int()> heldAtServer = {})
    {
        return runTask(clock, std::move(task), options(std::move(heldAtServer)));
    }
    // Runs until no replay is left on the service.
    void finishReplay();

    // A day-long session whose token carries the subject "7".
    void signInForADay() { signIn(std::chrono::hours(24)); }
    QString storedToken();
    // The refresh endpoint hands out this access token.
    void routeRefresh(const QString &access);

    QStringList queued() const;
    void storeQueue(const QStringList &entries);
    std::vector<StandInRequest> events() const { return standIn.requests("POST", kEvents); }

    HomeInterestService interests {preferences, clock};
    std::unique_ptr<RecommendationService> service;
    // Course titles that count as book summaries.
    QStringList summaryTitles;

private:
    RunTaskOptions options(std::function<int()> heldAtServer) const;

    std::unique_ptr<QtHttpClient> m_userWire;
    std::unique_ptr<UserService> m_users;
    QtHttpClient *m_wire = nullptr;
};
