#pragma once

#include "app/models/ai_hub/article_ai_generated_article.h"

#include <QList>

// The state of one article-generation job as the back end reports it.
struct ArticleAiJobStatus {
    QString jobId {};
    // Lower case.
    QString status {};
    // A fraction 0..1.
    std::optional<double> progress {};
    std::optional<QString> message {};
    std::optional<qint64> total {};
    std::optional<qint64> completed {};
    std::optional<qint64> failed {};
    std::optional<qint64> created {};
    QList<ArticleAiGeneratedArticle> generatedArticles {};

    // Never fails. A progress above 1 is a percentage; the message joins a step name and its details with ": ".
    // Without a status word the status is fallbackStatus.
    static ArticleAiJobStatus fromJson(const ordered_json &object, const QString &fallbackStatus = {});

    bool isRunning() const;
    bool isTerminal() const;

    bool operator==(const ArticleAiJobStatus &) const = default;
};
