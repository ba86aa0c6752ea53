#pragma once

#include "app/models/account/user_model.h"
#include "app/models/articles/article_model.h"
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_model.h"
#include "app/utils/async/subscription.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <utility>

class ArticleService;
class Clock;
class UserService;

// What the reader's floating bar does for like, save, share and export. The reader holds one; until a feature
// gives its own, every control stays disabled.
class ArticleReaderActions {
public:
    virtual ~ArticleReaderActions() = default;

    virtual bool canLike() const { return false; }
    virtual bool canSave() const { return false; }
    virtual bool canShare() const { return false; }
    // True while a PDF or picture export runs; the share button waits for it.
    virtual bool isExporting() const { return false; }
    virtual void toggleLike() { }
    virtual void toggleSave() { }
    virtual void share() { }
    // The editors' save of changed content.
    virtual bool canSaveChanges() const { return false; }
    virtual void saveChanges() { }
};

// The article reader's state without widgets: where the article comes from (the opener's record, the offline copy
// or home snapshot, the server, the first list page), its readable form, the document and its display list, the
// background refresh, the reader's identity for editing and the liked and saved flags. The screen draws what it
// holds and redraws on `changed`. Results that arrive after a wait apply only while the state is not disposed
// and still shows what they were asked for.
class ArticleReaderState : public QObject {
    Q_OBJECT

public:
    static constexpr int kFirstListPage = 60;
    // Past this scroll offset a refreshed content no longer replaces what the reader is reading.
    static constexpr double kRefreshScrollLimit = 24.0;
    static inline const QString kOpenSource = QStringLiteral("article_reader_open");

    struct Sources {
        // The offline copy, then the offline home snapshot.
        std::function<QCoro::Task<std::optional<ArticleModel>>(QString id)> loadCachedArticle;
        // The server's record in full; throws on a failure.
        std::function<QCoro::Task<std::optional<ArticleModel>>(QString id)> fetchArticle;
        // The first page of the list with content; throws on a failure.
        std::function<QCoro::Task<QList<ArticleModel>>(int take)> fetchFirstPage;
        std::function<QCoro::Task<std::optional<ArticleModel>>(QString id)> findSnapshotArticle;
        std::function<QCoro::Task<>(ArticleModel article)> cacheArticle;
        std::function<QCoro::Task<>(QString id)> recordRead;
        std::function<QCoro::Task<>(ArticleModel article, QString source)> trackOpen;
        std::function<QCoro::Task<std::optional<UserModel>>()> currentUser;
        std::function<QCoro::Task<std::optional<UserModel>>()> localUser;
        // The liked and saved flags kept on the device.
        std::function<QCoro::Task<std::pair<bool, bool>>(QString id)> readActionFlags;
        std::function<quint64()> revocationGeneration;
        std::function<Subscription(std::function<void()>)> listenRevocations;
        // Closes what the sources own; called once, when the state is disposed of.
        std::function<void()> dispose;

        // Over the given article and user services (the article service borrowing the user service), which the
        // calls keep alive while they run, and the application's snapshot, journey and recommendation services;
        // the reader leaves them open.
        static Sources over(std::shared_ptr<ArticleService> articles, std::shared_ptr<UserService> users);
    };

    // What the opener hands over: a record it has, an id to open (used even when a record is given).
    struct Opening {
        std::optional<ArticleModel> article {};
        std::optional<QString> articleId {};
    };

    // The display list's first step: turns book links into book cards. None: the list as it is.
    using BookLinkStep = std::function<QCoro::Task<QList<Segment>>(QList<Segment> segments)>;
    // Called with every article the reader installs (a load or a refresh), for the related articles.
    using ArticleInstalled = std::function<void(const ArticleModel &article)>;

    ArticleReaderState(Clock &clock, Sources sources, Opening opening, QObject *parent = nullptr);
    ~ArticleReaderState() override;

    // Listens to revocations and starts the user load and the article load, neither awaited.
    void start();
    // The whole load; also the action of "Қайта жүктеу".
    QCoro::Task<> loadArticle();
    QCoro::Task<> refreshArticleFromRemoteIfNeeded(QString id);
    QCoro::Task<> syncDisplaySegments(QList<Segment> base);
    QCoro::Task<> loadUserStatus();
    QCoro::Task<> loadArticleActionState(QString id);
    // Stops listening and closes the sources; results that arrive later change nothing.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    void setBookLinkStep(BookLinkStep step) { m_bookLinkStep = std::move(step); }
    void setArticleInstalled(ArticleInstalled hook) { m_articleInstalled = std::move(hook); }
    // Borrowed; none: the disabled placeholders.
    void setActions(ArticleReaderActions *actions);
    ArticleReaderActions &actions() const;

    // The content view reports where it is; a refresh reads it.
    void setScrollOffset(double offset, bool laidOut = true);
    void setSaving(bool saving);
    // The document edits go through; none before a load, and none while a save or a thumbnail change waits for
    // the server: its reply replaces the document, so edits wait for it rather than vanish under it.
    EditableSegmentsDocument *editableDocument() { return m_document && !m_isSaving ? &*m_document : nullptr; }
    // After an edit of the document: the segments are taken anew from it and the display list rebuilt.
    void documentEdited();
    // Installs a saved or changed article in place of the shown one (its document rebuilt from its content).
    void replaceArticle(const ArticleModel &article);
    // Puts a document in place of the current one (a copy that a failed change leaves unused).
    void replaceDocument(EditableSegmentsDocument document);
    // Live reading progress, 0 to 100; kept by the progress feature.
    void setLivePercent(double percent);
    // The liked and saved marks as the actions changed them.
    void setActionMarks(bool liked, bool saved);
    // The actions' own state (an export starting or ending) changed: the bar redraws.
    void notifyActionsChanged() { emit changed(); }

    // The record shown, else the opener's.
    std::optional<ArticleModel> shownArticle() const;
    const std::optional<ArticleModel> &article() const { return m_article; }
    const std::optional<EditableSegmentsDocument> &document() const { return m_document; }
    const QList<Segment> &segments() const { return m_segments; }
    const QList<Segment> &displaySegments() const { return m_displaySegments; }
    // The display list when it is not empty, else the document's segments.
    const QList<Segment> &listInUse() const;
    // What the reading view lists: the document's segments for editors or while the display list is empty,
    // without the thumbnail pictures.
    QList<Segment> visibleSegments() const;
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString> &errorMessage() const { return m_errorMessage; }
    const std::optional<QString> &emptyContentMessage() const { return m_emptyContentMessage; }
    bool isSaving() const { return m_isSaving; }
    bool hasPendingChanges() const { return m_document && m_document->isDirty(); }
    const std::optional<UserModel> &currentUser() const { return m_currentUser; }
    bool canEdit() const;
    bool isLiked() const { return m_isLiked; }
    bool isSaved() const { return m_isSaved; }
    bool actionStateLoaded() const { return m_actionStateLoaded; }
    const std::optional<qint64> &openedAtUtcMicros() const { return m_openedAtUtcMicros; }
    int readableSegmentCount() const { return m_readableSegmentCount; }
    double livePercent() const { return m_livePercent; }
    double scrollOffset() const { return m_scrollOffset; }
    // Rises with every change the content view shows (not the flags or the live percent), so the screen
    // rebuilds its column only then.
    quint64 contentRevision() const { return m_contentRevision; }

    // The summary block shows only when the body holds no narrative text and the summary is worth showing.
    bool showsSummaryBlock() const;
    std::optional<QString> emergencyReadableText() const;

    // An article with content as it is; else a copy holding one paragraph of its summary or a fixed sentence.
    ArticleModel ensureArticleReadable(const ArticleModel &article) const;
    ArticleModel copyArticleWithContent(const ArticleModel &article, QString contentJson,
        std::optional<QString> thumbnailUrl = {}, std::optional<QString> coverImageUrl = {}) const;

signals:
    void changed();

private:
    struct Prepared {
        ArticleModel article;
        EditableSegmentsDocument document;
        QList<Segment> base;
        QList<Segment> display;
        std::optional<QString> emptyMessage;
    };

    QCoro::Task<std::optional<ArticleModel>> resolveArticleForOpen(QString id, std::optional<ArticleModel> fallback);
    // Throws when the content holds a segment the document refuses.
    Prepared prepare(const ArticleModel &readable) const;
    void install(Prepared prepared);
    void startFollowUps(const ArticleModel &article, QList<Segment> base, bool openedLocally);
    void failLoad();
    void changeContent();
    bool editingStarted() const { return hasPendingChanges() || m_isSaving; }
    QString nowLocalIso() const;

    Clock &m_clock;
    Sources m_sources;
    Opening m_opening;
    BookLinkStep m_bookLinkStep;
    ArticleInstalled m_articleInstalled;
    ArticleReaderActions *m_actions = nullptr;
    Subscription m_revocations;
    bool m_disposed = false;

    std::optional<ArticleModel> m_article;
    std::optional<EditableSegmentsDocument> m_document;
    QList<Segment> m_segments;
    // Rises whenever m_segments is replaced: a display list built for older segments is void.
    quint64 m_segmentsVersion = 0;
    QList<Segment> m_displaySegments;
    bool m_isLoading = true;
    std::optional<QString> m_errorMessage;
    std::optional<QString> m_emptyContentMessage;
    bool m_isSaving = false;
    std::optional<UserModel> m_currentUser;
    bool m_isLiked = false;
    bool m_isSaved = false;
    bool m_actionStateLoaded = false;
    std::optional<qint64> m_openedAtUtcMicros;
    int m_readableSegmentCount = 0;
    double m_livePercent = 0;
    double m_scrollOffset = 0;
    bool m_laidOut = false;
    quint64 m_contentRevision = 0;
};
