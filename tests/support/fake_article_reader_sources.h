#pragma once

#include "app/controllers/articles/article_reader_state.h"
#include "app/utils/async/clock.h"

#include <chrono>
#include <memory>
#include <stdexcept>

// The article reader's sources over scripted answers, for the reader's state and screen tests.
namespace fake_article_reader {

using namespace std::chrono_literals;

template<typename T>
QCoro::Task<T> answerAfter(Clock &clock, std::chrono::milliseconds delay, T value)
{
    if (delay > 0ms) {
        QCoro::Task<> waiting = clock.delay(delay);
        co_await std::move(waiting);
    }
    co_return value;
}

template<typename T>
QCoro::Task<T> failAfter(Clock &clock, std::chrono::milliseconds delay)
{
    if (delay > 0ms) {
        QCoro::Task<> waiting = clock.delay(delay);
        co_await std::move(waiting);
    }
    throw std::runtime_error("Failed to fetch article: 500");
}

QCoro::Task<> done();
// A segments document of one paragraph per text.
QString paragraphs(std::initializer_list<QString> texts);
ArticleModel article(
    const QString &id, std::optional<QString> content = {}, const QString &title = QStringLiteral("Тақырып"));
QStringList textsOf(const QList<Segment> &segments);

// What the sources answer and what they were asked; every answer comes at once unless a delay is scripted.
struct Backend {
    std::optional<ArticleModel> cached;
    std::optional<ArticleModel> remote;
    bool remoteFails = false;
    std::chrono::milliseconds remoteDelay = 0ms;
    std::chrono::milliseconds cacheDelay = 0ms;
    QList<ArticleModel> firstPage;
    std::optional<ArticleModel> snapshot;
    std::optional<UserModel> user;
    std::chrono::milliseconds userDelay = 0ms;
    std::pair<bool, bool> flags {false, false};
    std::chrono::milliseconds flagsDelay = 0ms;
    quint64 revocations = 0;
    std::function<void()> revoke;

    int cacheReads = 0;
    int fetches = 0;
    QList<int> pageTakes;
    int snapshotReads = 0;
    QList<ArticleModel> cachedWrites;
    QStringList readMarks;
    QStringList openSources;
};

ArticleReaderState::Sources sourcesFor(Clock &clock, std::shared_ptr<Backend> backend);

} // namespace fake_article_reader
