#pragma once

#include "app/models/ai_hub/article_ai_generated_article.h"

#include <QList>

// The state of one article-generation job as the back end reports it.
struct ArticleAiJobStatus {
    // Empty when none is known.
    QString jobId {};
    // Trimmed and lower case.
    QString status {};
    // A fraction 0..1.
    std::optional<double> progress {};
    std::optional<QString> message {};
    std::optional<qint64> totalCount {};
    std::optional<qint64> completedCount {};
    std::optional<qint64> failedCount {};
    std::optional<qint64> createdCount {};
    // Without duplicates.
    QList<ArticleAiGeneratedArticle> articles {};

    // Never fails. Every member under its alias keys; without a status word the status is fallbackStatus, without
    // an identifier the identifier is fallbackId.
    static ArticleAiJobStatus fromJson(
        const ordered_json &object, const QString &fallbackId = {}, const QString &fallbackStatus = {});
    // The first of "jobId", "id", "taskId", "requestId", "operationId", "generationId" that is not blank.
    static std::optional<QString> readJobId(const ordered_json &object);
    // Whether any of the keys that describe a job's state holds a value (a blank text does not count).
    static bool hasStatusSignals(const ordered_json &object);

    bool isRunning() const;
    bool isTerminal() const;

    bool operator==(const ArticleAiJobStatus &) const = default;
};
