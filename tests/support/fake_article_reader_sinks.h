#pragma once

#include "app/controllers/articles/article_reader_sinks.h"
#include "app/controllers/articles/article_scroll_surface.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

// Every write the article reader's sinks received, in order.
struct ArticleSinkLog {
    struct Action {
        QString action;
        QString articleId;
        ordered_json metadata;
        QString reason;
    };
    struct Event {
        QString articleId;
        QString eventType;
        ordered_json metadata;
        QString source;
        RecommendationEventValues values;
    };
    struct Mark {
        QString articleId;
        bool value = false;
        ordered_json metadata;
    };

    QList<std::pair<QString, int>> offlineProgress;
    QList<std::pair<QString, ordered_json>> readMarks;
    QList<qint64> goalSeconds;
    QList<Action> actions;
    QList<std::pair<QString, int>> interests;
    QList<Event> events;
    QList<Mark> likedLocal;
    QList<Mark> savedLocal;
    QList<Mark> likeToggles;
    QList<Mark> saveToggles;
    // What the server answers the toggles; none: a failure.
    std::optional<bool> serverAnswer;
    // The device write of a like or save throws.
    bool failLocalMarks = false;
};

// Sinks that only log, sharing the log with the test (the sinks may outlive the test's other objects).
ArticleReaderSinks fakeArticleReaderSinks(std::shared_ptr<ArticleSinkLog> log);

// A scroll view made of numbers: frames run on the next turn, jumps move the offset.
class FakeArticleScrollSurface : public ArticleScrollSurface {
public:
    std::optional<ArticleScrollMetrics> attached = ArticleScrollMetrics {};
    QList<double> jumps;
    int framesRequested = 0;
    // Run before each frame's callback: content that grows while frames pass.
    std::function<void(FakeArticleScrollSurface &)> onFrame;

    std::optional<ArticleScrollMetrics> metrics() const override { return attached; }
    void jumpTo(double offset) override;
    void afterNextFrame(std::function<void()> callback) override;
};
