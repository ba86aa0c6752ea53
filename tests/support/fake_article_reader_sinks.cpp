/*
 * Builds reader sinks whose lambdas append what they receive to one shared log and answer at once,
 * so a test can inspect the writes without a store or server. The log also holds the script for
 * failures and toggle answers, read at each call, so a test can change the outcome midway. The
 * scroll surface likewise records jumps and frame requests, and puts frame callbacks off to the
 * next turn.
 */
#include "tests/support/fake_article_reader_sinks.h"

#include "app/utils/async/next_turn.h"

#include <stdexcept>

namespace {

QCoro::Task<> loggedDone()
{
    co_return;
}

QCoro::Task<> failingWrite()
{
    // The co_return below is never reached, but it makes this a coroutine: the exception is kept
    // in the task and surfaces at co_await, not at the call.
    throw std::runtime_error("device store refused");
    co_return;
}

QCoro::Task<std::optional<bool>> answer(std::optional<bool> value)
{
    co_return value;
}

} // namespace

ArticleReaderSinks fakeArticleReaderSinks(std::shared_ptr<ArticleSinkLog> log)
{
    ArticleReaderSinks sinks;
    sinks.updateOfflineReadProgress = [log](QString id, int percent) {
        log->offlineProgress.append({id, percent});
        return loggedDone();
    };
    sinks.markArticleRead = [log](QString id, QString, ordered_json metadata) {
        log->readMarks.append({id, metadata});
        return loggedDone();
    };
    sinks.recordSessionProgress = [log](QString, QString, qint64 seconds, QDateTime) {
        log->goalSeconds.append(seconds);
        return loggedDone();
    };
    sinks.recordLocalAction = [log](QString action, QString id, QString, ordered_json metadata, QString reason) {
        log->actions.append({action, id, metadata, reason});
        return loggedDone();
    };
    sinks.recordInterest = [log](const ArticleModel &article, int weight) {
        log->interests.append({article.id, weight});
    };
    sinks.trackEvent = [log](QString id, QString, QString eventType, ordered_json metadata, QString source,
                           RecommendationEventValues values) {
        log->events.append({id, eventType, metadata, source, values});
        return loggedDone();
    };
    sinks.setLikedLocal = [log](QString id, QString, bool value, ordered_json metadata) {
        log->likedLocal.append({id, value, metadata});
        // The mark is logged before the outcome is chosen, so a refused write still appears in the
        // log.
        return log->failLocalMarks ? failingWrite() : loggedDone();
    };
    sinks.setSavedLocal = [log](QString id, QString, bool value, ordered_json metadata) {
        log->savedLocal.append({id, value, metadata});
        return log->failLocalMarks ? failingWrite() : loggedDone();
    };
    sinks.toggleLike = [log](QString id, bool value) {
        log->likeToggles.append({id, value, {}});
        return answer(log->serverAnswer);
    };
    sinks.toggleSave = [log](QString id, bool value) {
        log->saveToggles.append({id, value, {}});
        return answer(log->serverAnswer);
    };
    return sinks;
}

void FakeArticleScrollSurface::jumpTo(double offset)
{
    // A jump on a detached surface is still recorded, though there is no offset to move.
    jumps.append(offset);
    if (attached)
        attached->offset = offset;
}

void FakeArticleScrollSurface::afterNextFrame(std::function<void()> callback)
{
    ++framesRequested;
    // The lambda holds a plain pointer to the surface, which must therefore still exist on the
    // next turn.
    runOnNextTurn([this, callback = std::move(callback)] {
        if (onFrame)
            onFrame(*this);
        callback();
    });
}
