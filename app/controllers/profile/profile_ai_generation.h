#pragma once

#include "app/models/ai_hub/article_ai_start_result.h"
#include "app/utils/async/clock_timer.h"

#include <QDateTime>
#include <QObject>
#include <QRgb>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// A message the AI cards raise; the screen shows it as a snack bar.
struct ProfileAiNotice {
    enum class Tone { Success, Failure, Warning };
    enum class Action { None, OpenArticle, CopyLink };

    QString text;
    Tone tone = Tone::Success;
    Action action = Action::None;
    // The article to open or the link to copy.
    QString target {};

    bool operator==(const ProfileAiNotice &) const = default;
};

// The article-generation card's state and rules without widgets: the chosen count, starting a job, following it
// every 6 s on the injected clock, announcing each finished article once and the job's end once.
class ProfileAiGeneration : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollInterval {6};
    static constexpr qsizetype kMaxErrorLength = 240;
    static constexpr std::array<int, 3> kCountChoices {10, 5, 1};

    struct Sources {
        std::function<QCoro::Task<ArticleAiStartResult>(int count)> start;
        std::function<QCoro::Task<std::optional<ArticleAiJobStatus>>(QString jobId)> fetchStatus;
    };

    ProfileAiGeneration(Clock &clock, Sources sources, QObject *parent = nullptr);
    ~ProfileAiGeneration() override;

    int articleCount() const { return m_articleCount; }
    void setArticleCount(int count);
    bool isStarting() const { return m_starting; }
    bool isBusy() const { return m_starting || (m_status && m_status->isRunning()); }
    bool isPolling() const { return m_pollTimer.isActive(); }
    const std::optional<QString> &jobId() const { return m_jobId; }
    const std::optional<ArticleAiJobStatus> &status() const { return m_status; }
    const std::optional<QString> &errorText() const { return m_errorText; }
    const std::optional<QDateTime> &statusTime() const { return m_statusTime; }
    qint64 announcedCount() const { return m_announcedCount; }

    // Never fails; a second start while one is in flight is ignored.
    QCoro::Task<> start();
    void stopPolling();
    // Forgets the job and its announcements; a poll or start still waiting applies nothing.
    void clear();

    // The status box's texts.
    static QString statusText(const std::optional<ArticleAiJobStatus> &status);
    static QRgb statusColor(const std::optional<ArticleAiJobStatus> &status);
    // "Орындалды: 3/10, жасалды: 2", "Жасалған мақала: 2", or none.
    static std::optional<QString> progressLabel(const ArticleAiJobStatus &status);
    static bool didStatusChange(const std::optional<ArticleAiJobStatus> &before, const ArticleAiJobStatus &after);
    static std::optional<QString> articleKey(const ArticleAiGeneratedArticle &article);
    static QString readyText(qint64 n, std::optional<qint64> total, int articleCount, qint64 added = 1,
        const std::optional<QString> &title = std::nullopt);
    static QString errorMessage(const QString &failure, const QString &prefix);
    // The quota bar's share used and the used count, when the limit is at least 1 and both are known.
    struct QuotaUse {
        double fraction;
        qint64 used;
    };
    static std::optional<QuotaUse> quotaUse(std::optional<qint64> limit, std::optional<qint64> remaining);

signals:
    void changed();
    void noticeRaised(const ProfileAiNotice &notice);
    // A job ended: the profile's statistics may have changed.
    void statsReloadRequested();

private:
    void startPolling();
    QCoro::Task<> poll();
    void prepareAnnouncements(const ArticleAiJobStatus &status);
    void announceNewArticles(const ArticleAiJobStatus &status);
    void emitCompletionSummary(const ArticleAiJobStatus &status, bool forceSummary);

    Clock &m_clock;
    Sources m_sources;
    int m_articleCount = 10;
    bool m_starting = false;
    std::optional<QString> m_jobId;
    std::optional<ArticleAiJobStatus> m_status;
    std::optional<QString> m_errorText;
    std::optional<QDateTime> m_statusTime;
    ClockTimer m_pollTimer;
    bool m_summaryShown = false;
    qint64 m_announcedCount = 0;
    QSet<QString> m_announcedKeys;
    // Raised by clear(), so that answers for a forgotten job are dropped.
    quint64 m_generation = 0;
};
