#pragma once

#include "app/controllers/support/support_screen_context.h"
#include "app/models/support/support_thread.h"
#include "app/services/startup/lifecycle_maintenance.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// The state and rules of the administrators' list of support threads: one thread per owner, newest last message
// first, pages of 30 going back, a poll every 15 s while its page is on top and the application in front. After an
// account change it empties and says so until the next load; answers for the previous account are dropped.
class AdminSupportInboxController : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 30;
    static constexpr std::chrono::seconds kPollInterval {15};

    struct State {
        // Descending lastMessageId, one thread per owner.
        QList<SupportThread> threads;
        bool loading = true;
        bool busy = false;
        bool hasMore = false;
        std::optional<QString> errorText;
    };

    AdminSupportInboxController(SupportScreenContext context, QObject *parent = nullptr);
    ~AdminSupportInboxController() override;

    // The page is the navigator's top; unset, it always is.
    void setIsCurrent(std::function<bool()> isCurrent) { m_isCurrent = std::move(isCurrent); }
    // Follows account changes, starts the poll and loads the first page.
    void start();
    // The first page, or the page older than the oldest thread listed; skipped while a load runs.
    QCoro::Task<> load(bool older = false);
    void lifecycleChanged(AppLifecycleState state);

    const State &state() const { return m_state; }
    bool isPolling() const { return m_poll.isActive(); }
    // Shows a state without loading anything (the gallery's pictures).
    void showForPicture(State state);

    // The current threads and the fetched ones by owner (a fetched one replaces the current one), newest first.
    static QList<SupportThread> merge(const QList<SupportThread> &current, const QList<SupportThread> &fetched);

signals:
    void changed();

private:
    void startPoll();
    void accountChanged();

    SupportScreenContext m_context;
    // Shared with the load in flight, so that closing the inbox mid-load leaves it a live client to fail on.
    std::shared_ptr<SupportMessageService> m_messages;
    std::function<bool()> m_isCurrent;
    State m_state;
    quint64 m_generation = 0;
    ClockTimer m_poll;
    Subscription m_accountSubscription;
};
