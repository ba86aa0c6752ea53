/*
 * Binds the reader's write hooks to the application's services. Offline reading progress goes
 * through the article service passed in, the rest through singletons looked up at the moment of a
 * call, not when the sinks are built. The lambdas are plain functions that hand back the service's
 * own task, so no capture is read after a suspension.
 */
#include "app/controllers/articles/article_reader_sinks.h"

#include "app/services/articles/article_service.h"
#include "app/services/progress/daily_reading_goal_service.h"
#include "app/services/progress/reader_journey_service.h"
#include "app/services/recommendations/home_interest_service.h"

namespace {

// A task that ends without waiting, so a caller awaits the offline sink the same way with or
// without an article service.
QCoro::Task<> nothingToDo()
{
    // This keyword makes the function a coroutine; without it the body would run off its end and
    // return no task.
    co_return;
}

} // namespace

// The pointer is captured bare, so the service must outlive the calls made through these sinks.
// Null is accepted and silences offline progress alone.
ArticleReaderSinks ArticleReaderSinks::process(ArticleService *articles)
{
    ArticleReaderSinks sinks;
    sinks.updateOfflineReadProgress = [articles](QString articleId, int percent) {
        return articles ? articles->updateOfflineReadProgress(std::move(articleId), percent) : nothingToDo();
    };
    sinks.markArticleRead = [](QString articleId, QString title, ordered_json metadata) {
        return ReaderJourneyService::instance().markArticleRead(std::move(articleId), title, std::move(metadata));
    };
    sinks.recordSessionProgress = [](QString contentId, QString contentType, qint64 seconds, QDateTime startedAt) {
        return DailyReadingGoalService::instance().recordSessionProgress(
            std::move(contentId), std::move(contentType), seconds, std::move(startedAt));
    };
    sinks.recordLocalAction
        = [](QString action, QString articleId, QString title, ordered_json metadata, QString reason) {
              return ReaderJourneyService::instance().recordLocalAction(
                  std::move(action), std::move(articleId), title, std::move(metadata), reason);
          };
    // Returns nothing to await, unlike the other sinks.
    sinks.recordInterest = [](const ArticleModel &article, int weight) {
        HomeInterestService::instance().recordArticle(article, weight);
    };
    sinks.trackEvent = [](QString contentId, QString contentType, QString eventType, ordered_json metadata,
                           QString source, RecommendationEventValues values) {
        return RecommendationService::instance().trackEvent(std::move(contentId), std::move(contentType),
            std::move(eventType), std::move(metadata), std::move(source), std::move(values));
    };
    sinks.setLikedLocal = [](QString articleId, QString title, bool value, ordered_json metadata) {
        return ReaderJourneyService::instance().setArticleLikedLocal(
            std::move(articleId), title, value, std::move(metadata));
    };
    sinks.setSavedLocal = [](QString articleId, QString title, bool value, ordered_json metadata) {
        return ReaderJourneyService::instance().setArticleSavedLocal(
            std::move(articleId), title, value, std::move(metadata));
    };
    // The caller passes the wanted value; the optional that comes back may differ from it or be
    // empty.
    sinks.toggleLike = [](QString articleId, bool value) {
        return ReaderJourneyService::instance().toggleArticleLike(std::move(articleId), value);
    };
    sinks.toggleSave = [](QString articleId, bool value) {
        return ReaderJourneyService::instance().toggleArticleSave(std::move(articleId), value);
    };
    return sinks;
}
