#pragma once

#include "app/controllers/articles/article_reader_state.h"
#include "app/services/articles/article_service.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

// The answer of the dialog shown when an editor leaves with unsaved edits.
enum class PendingExitAction { Save, Discard, Cancel };

// How the article reader is left and what happens on the way to an editor's unsaved work: the back guard, the
// exit dialog, the save of the edited content, and the reading-progress snapshot of every departure.
class ArticleReaderExit : public QObject {
    Q_OBJECT

public:
    enum class Tone { Warning, Info, Success, Error };

    struct Hooks {
        // The reader is still the page on screen.
        std::function<bool()> isShown;
        std::function<QCoro::Task<PendingExitAction>()> askExit;
        std::function<QCoro::Task<>(QString reason)> recordSnapshot;
        // Pops the page without asking the guard.
        std::function<void()> close;
        std::function<void(QString message, Tone tone)> notify;
        // The server's content replacement; throws on a failure.
        std::function<QCoro::Task<std::optional<ArticleModel>>(ArticleContentUpdate update)> updateContent;
        // The open inline field.
        std::function<bool()> hasUnsavedDraft;
        std::function<void()> saveDraft;
    };

    static inline const QString kPopScope = QStringLiteral("article_reader_pop_scope");
    static inline const QString kPopScopeIntercepted = QStringLiteral("article_reader_pop_scope_intercepted");
    static inline const QString kSwipeBack = QStringLiteral("article_reader_swipe_back");
    static inline const QString kWindowClose = QStringLiteral("article_reader_window_close");

    ArticleReaderExit(ArticleReaderState &state, Hooks hooks, QObject *parent = nullptr);

    bool hasUnsavedEditingDraft() const;
    bool shouldBlockBackPop() const;
    // The navigator's pop guard: true lets the page go (its snapshot started), false holds it back and asks.
    bool allowPop();
    QCoro::Task<> handleExitRequest(QString reason);
    // The same; true once the reader is leaving (its work saved or dropped as answered), false when it stays.
    QCoro::Task<bool> leaveAfterAsking(QString reason);
    QCoro::Task<> popReader(QString reason);
    QCoro::Task<> saveArticleChanges();
    bool isClosingByCode() const { return m_closingByCode; }

    // The saved article, completed with the sent content and the fallback pictures where it has none.
    static ArticleModel ensureArticleContent(const ArticleReaderState &state, const ArticleModel &saved,
        const QString &sentContent, std::optional<QString> fallbackThumbnailUrl = {},
        std::optional<QString> fallbackCoverImageUrl = {});

private:
    bool isShown() const { return !m_hooks.isShown || m_hooks.isShown(); }
    void notify(const QString &message, Tone tone) const;

    QPointer<ArticleReaderState> m_state;
    Hooks m_hooks;
    bool m_closingByCode = false;
};

// The pointers down on the reader's content, seen without taking them: the edge swipe that leaves, an editor's
// taps toward the media dialog, and three fingers at once.
class ArticleReaderPointers {
public:
    static constexpr std::chrono::milliseconds kMaxTapDuration {320};
    static constexpr double kMaxTapTravel = 18;

    struct Hooks {
        // Whether a finished single-pointer move is the back swipe.
        std::function<bool(QPointF delta, QPointF start, std::chrono::milliseconds duration)> isSwipeBack;
        std::function<void()> swipeBack;
        std::function<bool()> isEditor;
        std::function<void()> tap;
        // Three or more pointers down at once; once per touch.
        std::function<void()> multiTouch;
    };

    explicit ArticleReaderPointers(Hooks hooks);

    void down(int id, QPointF position, std::chrono::milliseconds at);
    void up(int id, QPointF position, std::chrono::milliseconds at);
    void cancel(int id);
    int activeCount() const { return int(m_down.size()); }

private:
    struct Down {
        QPointF position;
        std::chrono::milliseconds at;
    };

    Hooks m_hooks;
    QHash<int, Down> m_down;
    bool m_multiTouch = false;
};
