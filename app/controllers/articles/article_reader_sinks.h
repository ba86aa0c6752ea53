#pragma once

#include "app/models/articles/article_model.h"
#include "app/services/recommendations/recommendation_service.h"
#include "app/utils/json/json.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// Where the article reader's progress and actions go: the reader journey, the daily goal, the interest profile,
// the recommendation events and the offline copy. Injected, so tests watch every write without a server. Each
// function only starts its task: it must not be a coroutine reading its own captures after a wait.
struct ArticleReaderSinks {
    std::function<QCoro::Task<>(QString articleId, int percent)> updateOfflineReadProgress;
    std::function<QCoro::Task<>(QString articleId, QString title, ordered_json metadata)> markArticleRead;
    std::function<QCoro::Task<>(QString contentId, QString contentType, qint64 seconds, QDateTime startedAt)>
        recordSessionProgress;
    std::function<QCoro::Task<>(
        QString action, QString articleId, QString title, ordered_json metadata, QString reason)>
        recordLocalAction;
    std::function<void(const ArticleModel &article, int weight)> recordInterest;
    std::function<QCoro::Task<>(QString contentId, QString contentType, QString eventType, ordered_json metadata,
        QString source, RecommendationEventValues values)>
        trackEvent;
    std::function<QCoro::Task<>(QString articleId, QString title, bool value, ordered_json metadata)> setLikedLocal;
    std::function<QCoro::Task<>(QString articleId, QString title, bool value, ordered_json metadata)> setSavedLocal;
    // The state the server reports after the switch, or none.
    std::function<QCoro::Task<std::optional<bool>>(QString articleId, bool value)> toggleLike;
    std::function<QCoro::Task<std::optional<bool>>(QString articleId, bool value)> toggleSave;
};
