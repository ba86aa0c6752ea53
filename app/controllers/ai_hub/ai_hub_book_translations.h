#pragma once

#include "app/controllers/ai_hub/ai_hub_unlisted_jobs.h"
#include "app/models/ai_hub/ai_book_search_result.h"
#include "app/models/ai_hub/ai_book_translation_job.h"
#include "app/models/ai_hub/ai_book_translation_topic.h"
#include "app/utils/async/clock_timer.h"

#include <QList>
#include <QString>
#include <optional>
#include <qcoro/qcorotask.h>

class AiHubController;

// The hub's book translation mode: the topics, the job list merged by key with its notices and poll, the book
// search and starting a translation. Keeps its part of the hub's state through the hub; refreshes, searches and
// starts do nothing for a guest or once the hub is disposed.
class AiHubBookTranslations {
public:
    explicit AiHubBookTranslations(AiHubController &hub);

    // Topics and jobs at once; silent ones show no failure.
    QCoro::Task<> refreshBookWorkflowData(bool silent);
    QCoro::Task<> refreshBookTopics(bool silent);
    QCoro::Task<> refreshBookJobs(bool silent);
    // The poll runs while some job runs.
    void syncBookJobsPolling();
    bool hasRunningBookJobs() const;
    bool isPolling() const { return m_poll.isActive(); }
    void stopPolling() { m_poll.cancel(); }
    // "job:", "book:" or "title:" and the lower-cased value; none for a job without any.
    static std::optional<QString> bookJobKey(const AiBookTranslationJob &job);
    // The shown jobs with the fetched ones over them by key, newest first; never drops a shown job.
    QList<AiBookTranslationJob> mergeBookJobs(const QList<AiBookTranslationJob> &fetched) const;
    QCoro::Task<> searchBooks();
    QCoro::Task<> startBookTranslation();
    void setBookInputs(QString search, QString request, QString instructions);
    void chooseBookResult(const std::optional<AiBookSearchResult> &result);
    void chooseBookTopic(const AiBookTranslationTopic &topic);
    // "Тазалау": the inputs, results and choice of book go; the topic and the jobs stay.
    void clearBookForm();

private:
    // Announces each finished job once while the hub lives.
    void syncCompletedBookNotifications(const QList<AiBookTranslationJob> &jobs);

    AiHubController &m_hub;
    ClockTimer m_poll;
    AiHubUnlistedJobs m_unlisted;
};
