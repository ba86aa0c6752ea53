/*
 * Runs an article from opening to display and editing. start() launches the user and article loads
 * side by side; loadArticle() finds a record, prepare() turns it into a document and lists without
 * touching the state, install() swaps them in, and startFollowUps() sets off the background work.
 * The member coroutines hold a QPointer to the reader and test it together with m_disposed before
 * they use members after a wait. m_segmentsVersion ties a display list built in the background to
 * the segments it came from, and m_contentRevision counts the changes the content view must draw.
 */
#include "app/controllers/articles/article_reader_state.h"

#include "app/controllers/articles/article_display_segments.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "app/models/segments/article_segments_adapter.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QDateTime>
#include <QPointer>
#include <exception>

using namespace Qt::StringLiterals;

namespace {

// One static instance serves the readers without actions: actions() returns a reference, so the
// object must outlive the call, and the base class has no state to share by mistake.
ArticleReaderActions &disabledReaderActions()
{
    static ArticleReaderActions none;
    return none;
}

// Follow-up work whose failure changes nothing visible: it is logged and forgotten.
QCoro::Task<> runLoggingFailure(const char *what, QCoro::Task<> task)
{
    // The label is kept as a bare pointer across the wait, so it must outlive the task, as the
    // string literals passed here do. Exceptions not derived from std::exception pass on to the
    // guarded start.
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning("Article reader: %s failed: %s", what, error.what());
    }
}

// QCoro tasks start eagerly, so the work has already run up to its first wait when it arrives
// here. The wrapper coroutine then owns the task until it ends, and the caller goes on at once.
void startLoggingFailure(const char *what, QCoro::Task<> task)
{
    GlobalErrorHandler::startGuarded(runLoggingFailure(what, std::move(task)));
}

// An absent value equals an empty one: none against "" is no difference, none against "a" is. A
// server that sends an empty field instead of leaving it out thus causes no refresh.
bool differs(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.value_or(QString()) != b.value_or(QString());
}

} // namespace

// m_article is copied from m_opening, which works because m_opening is declared first in the
// class. Nothing loads until start() is called.
ArticleReaderState::ArticleReaderState(Clock &clock, Sources sources, Opening opening, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_sources(std::move(sources))
    , m_opening(std::move(opening))
    , m_article(m_opening.article)
{
}

// Covers an owner that never called dispose(); after an earlier call this does nothing.
ArticleReaderState::~ArticleReaderState()
{
    dispose();
}

void ArticleReaderState::start()
{
    if (m_sources.listenRevocations) {
        // The callback may fire after the reader is gone, so it holds a guarded pointer instead of
        // `this`.
        QPointer self = this;
        m_revocations = m_sources.listenRevocations([self] {
            // Editing rights go at once; the reader stays on the article.
            if (!self || self->m_disposed)
                return;
            // canEdit() reads this user, so clearing it ends editing while the article and
            // document stay in place.
            self->m_currentUser.reset();
            self->changeContent();
        });
    }
    startLoggingFailure("user load", loadUserStatus());
    // Needs no logging wrapper: loadArticle() catches standard exceptions itself and turns them
    // into the visible error message.
    GlobalErrorHandler::startGuarded(loadArticle());
}

void ArticleReaderState::dispose()
{
    if (m_disposed)
        return;
    // Set before the cancel and the close, so code that re-enters from either one sees a disposed
    // state and the sources are closed only once.
    m_disposed = true;
    m_revocations.cancel();
    if (m_sources.dispose)
        m_sources.dispose();
}

void ArticleReaderState::setActions(ArticleReaderActions *actions)
{
    // The object stays the caller's. It must be taken out with a null pointer before it is
    // destroyed, or actions() would return a dangling reference.
    m_actions = actions;
    emit changed();
}

ArticleReaderActions &ArticleReaderState::actions() const
{
    return m_actions ? *m_actions : disabledReaderActions();
}

// Stores without a signal, so scrolling causes no redraw. With laidOut false, a refresh ignores
// the offset and may replace the text.
void ArticleReaderState::setScrollOffset(double offset, bool laidOut)
{
    m_scrollOffset = offset;
    m_laidOut = laidOut;
}

void ArticleReaderState::setSaving(bool saving)
{
    if (m_isSaving == saving)
        return;
    // While this is true, editableDocument() gives null and a background refresh holds back, so
    // the view has to be drawn anew and not only the bar.
    m_isSaving = saving;
    changeContent();
}

void ArticleReaderState::documentEdited()
{
    if (!m_document)
        return;
    m_segments = m_document->segments();
    // Voids a display list still being built for the former segments.
    ++m_segmentsVersion;
    m_emptyContentMessage.reset();
    // The former display list may still be in use here, so this count can be provisional;
    // syncDisplaySegments() counts again once the new list is in.
    m_readableSegmentCount = ArticleDisplaySegments::narrativeCount(listInUse());
    changeContent();
    startLoggingFailure("display list", syncDisplaySegments(m_segments));
}

void ArticleReaderState::replaceDocument(EditableSegmentsDocument document)
{
    m_document = std::move(document);
    documentEdited();
}

void ArticleReaderState::replaceArticle(const ArticleModel &article)
{
    const ArticleModel readable = ensureArticleReadable(article);
    // Carries the result out of the try block, so that only prepare() is guarded.
    std::optional<Prepared> tried;
    try {
        tried = prepare(readable);
    } catch (const std::exception &error) {
        qWarning("Article reader: saved content refused: %s", error.what());
        // The new record is shown even though its content was refused, while the document and
        // segments remain those of the earlier content.
        m_article = readable;
        changeContent();
        return;
    }
    Prepared prepared = std::move(*tried);
    // Copied before install() moves the prepared lists away; the display step needs its own list.
    QList<Segment> base = prepared.base;
    install(std::move(prepared));
    changeContent();
    startLoggingFailure("display list", syncDisplaySegments(std::move(base)));
}

void ArticleReaderState::setLivePercent(double percent)
{
    if (m_livePercent == percent)
        return;
    m_livePercent = percent;
    emit changed();
}

void ArticleReaderState::setActionMarks(bool liked, bool saved)
{
    // Equal marks emit nothing. m_actionStateLoaded is left alone, since only
    // loadArticleActionState() sets it.
    if (m_isLiked == liked && m_isSaved == saved)
        return;
    m_isLiked = liked;
    m_isSaved = saved;
    emit changed();
}

std::optional<ArticleModel> ArticleReaderState::shownArticle() const
{
    return m_article ? m_article : m_opening.article;
}

const QList<Segment> &ArticleReaderState::listInUse() const
{
    // An empty display list means either not built yet or nothing left after filtering, and both
    // fall back to the document's segments. The reference points into a member, so it must not be
    // kept across an install or a sync.
    return m_displaySegments.isEmpty() ? m_segments : m_displaySegments;
}

QList<Segment> ArticleReaderState::visibleSegments() const
{
    // The condition groups as (canEdit() || empty). With 10 segments and a display list of 8, an
    // editor starts from the 10 and a plain reader from the 8, before thumbnails are taken out.
    const QList<Segment> &source = canEdit() || m_displaySegments.isEmpty() ? m_segments : m_displaySegments;
    QList<Segment> visible;
    for (const Segment &segment : source) {
        if (!ArticleDisplaySegments::isThumbnailImage(segment))
            visible.append(segment);
    }
    return visible;
}

bool ArticleReaderState::canEdit() const
{
    // With no user, before the load ends or after a revocation, nobody may edit.
    return m_currentUser && (m_currentUser->isAdmin() || m_currentUser->isEditor());
}

bool ArticleReaderState::showsSummaryBlock() const
{
    const std::optional<ArticleModel> article = shownArticle();
    if (!article || !article->displaySummary())
        return false;
    return !ArticleDisplaySegments::hasNarrativeTextInBody(listInUse())
        && ArticleDisplaySegments::shouldShowArticleSummary(*article, listInUse());
}

std::optional<QString> ArticleReaderState::emergencyReadableText() const
{
    const std::optional<ArticleModel> article = shownArticle();
    if (!article)
        return std::nullopt;
    // Works from the document's segments, not the display list, so text dropped as a duplicate
    // intro is still available to it.
    return ArticleDisplaySegments::buildEmergencyReadableText(*article, m_segments);
}

QString ArticleReaderState::nowLocalIso() const
{
    // Microseconds become whole milliseconds: 1500000 gives 1500, written with ".500" at the end.
    // Qt writes local time without a zone offset.
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowUtcMicros() / 1000).toLocalTime().toString(Qt::ISODateWithMs);
}

ArticleModel ArticleReaderState::copyArticleWithContent(const ArticleModel &article, QString contentJson,
    std::optional<QString> thumbnailUrl, std::optional<QString> coverImageUrl) const
{
    ArticleModel copy = article;
    copy.contentJson = std::move(contentJson);
    // No value means keep the old picture address, so this parameter cannot remove one; an empty
    // string does overwrite it.
    if (thumbnailUrl)
        copy.thumbnailUrl = std::move(thumbnailUrl);
    if (coverImageUrl)
        copy.coverImageUrl = std::move(coverImageUrl);
    copy.updatedAt = nowLocalIso();
    // The copy leaves without categories, whatever the source article had.
    copy.categories.clear();
    return copy;
}

ArticleModel ArticleReaderState::ensureArticleReadable(const ArticleModel &article) const
{
    if (article.hasContent())
        return article;
    // Builds {"segments":[{"type":"paragraph","index":0,"text":"..."}]}, the shape prepare() later
    // opens like any other content.
    ordered_json paragraph = ordered_json::object();
    paragraph["type"] = "paragraph";
    paragraph["index"] = 0;
    paragraph["text"]
        = article.displaySummary().value_or(ArticleReaderTexts::contentNotLoadedReopenLater).toStdString();
    ordered_json root = ordered_json::object();
    // array() forces a list of one element; bare braces around a single JSON value could be taken
    // as the value itself.
    root["segments"] = ordered_json::array({paragraph});
    return copyArticleWithContent(article, QString::fromStdString(root.dump()));
}

// Works on locals only, so a throw leaves the shown article, document and lists untouched. Callers
// run it before install() for that reason.
ArticleReaderState::Prepared ArticleReaderState::prepare(const ArticleModel &readable) const
{
    QString failure;
    std::optional<EditableSegmentsDocument> document
        = ArticleSegmentsAdapter::open(readable.contentJson.value_or(QString()), &m_clock, &failure);
    if (!document)
        throw std::runtime_error("content refused: " + failure.toStdString());
    QList<Segment> base = document->segments();
    // A first display list without the book link step, so the view has something filtered to show
    // until syncDisplaySegments() delivers the final one.
    QList<Segment> display = ArticleDisplaySegments::dropLeadingDuplicateIntroSegments(readable, base);
    std::optional<QString> empty;
    // Content without segments is not a failure: the document is installed and a message stands in
    // for the text.
    if (base.isEmpty())
        empty = ArticleReaderTexts::contentEmpty;
    return Prepared {readable, std::move(*document), std::move(base), std::move(display), std::move(empty)};
}

// Emits nothing. The caller sets its own flags first and then calls changeContent(), so listeners
// see one consistent state.
void ArticleReaderState::install(Prepared prepared)
{
    m_article = std::move(prepared.article);
    m_document = std::move(prepared.document);
    m_segments = std::move(prepared.base);
    ++m_segmentsVersion;
    m_displaySegments = std::move(prepared.display);
    m_emptyContentMessage = std::move(prepared.emptyMessage);
    // Counted last, because listInUse() depends on both lists set above.
    m_readableSegmentCount = ArticleDisplaySegments::narrativeCount(listInUse());
}

void ArticleReaderState::changeContent()
{
    // Raised before the signal, so a listener that compares revisions already sees the new number.
    ++m_contentRevision;
    emit changed();
}

void ArticleReaderState::failLoad()
{
    // A load that fails after disposal must not touch the state or signal the screen.
    if (m_disposed)
        return;
    m_isLoading = false;
    m_errorMessage = ArticleReaderTexts::loadFailed;
    changeContent();
}

QCoro::Task<> ArticleReaderState::loadArticle()
{
    QPointer self = this;
    // This also runs as a retry, so the outcome of the previous load is cleared and announced
    // before the first wait.
    m_isLoading = true;
    m_errorMessage.reset();
    m_emptyContentMessage.reset();
    m_openedAtUtcMicros.reset();
    m_displaySegments.clear();
    m_actionStateLoaded = false;
    changeContent();

    // A given id wins over the record's, even when it is empty.
    const QString id = (m_opening.articleId ? *m_opening.articleId : (m_article ? m_article->id : QString())).trimmed();
    // The id is trimmed first, so one made of spaces fails here without asking any source.
    if (id.isEmpty()) {
        qWarning("Article reader: no article id to open");
        failLoad();
        co_return;
    }
    try {
        std::optional<ArticleModel> candidate = m_article;
        // Remembers that the text came from the opener or the device and may be out of date. An
        // opener's record with content skips both lookups below and is refreshed later; when the
        // device has nothing and the server answers, the flag stays false and no second request
        // follows.
        bool openedLocally = candidate && candidate->hasContent();
        if (!candidate || !candidate->hasContent()) {
            QCoro::Task<std::optional<ArticleModel>> cached = m_sources.loadCachedArticle(id);
            std::optional<ArticleModel> found = co_await std::move(cached);
            if (!self || m_disposed)
                co_return;
            if (found) {
                candidate = std::move(found);
                openedLocally = true;
            }
        }
        if (!candidate || !candidate->hasContent()) {
            // The record without content goes along as the fallback, so its title and summary can
            // still be shown if the other sources fail.
            QCoro::Task<std::optional<ArticleModel>> resolving = resolveArticleForOpen(id, candidate);
            std::optional<ArticleModel> resolved = co_await std::move(resolving);
            if (!self || m_disposed)
                co_return;
            candidate = std::move(resolved);
        }
        if (!candidate) {
            failLoad();
            co_return;
        }
        const ArticleModel readable = ensureArticleReadable(*candidate);
        // Refused content throws here, before anything is installed, and ends in the catch below
        // as a failed load.
        Prepared prepared = prepare(readable);
        QList<Segment> base = prepared.base;
        install(std::move(prepared));
        m_isLoading = false;
        // Stays empty until an article is really installed, so a failed load has no opening time.
        m_openedAtUtcMicros = m_clock.nowUtcMicros();
        m_livePercent = 0;
        changeContent();
        startFollowUps(readable, std::move(base), openedLocally);
    } catch (const std::exception &error) {
        qWarning("Article reader: load of an article failed: %s", error.what());
        // The exception may arrive after the reader was destroyed; failLoad() itself checks for
        // disposal.
        if (self)
            failLoad();
    }
}

void ArticleReaderState::startFollowUps(const ArticleModel &article, QList<Segment> base, bool openedLocally)
{
    // Calling an empty std::function throws, so the optional sources are tested first.
    // loadCachedArticle and fetchArticle have no such test in the load and must be set.
    if (m_sources.cacheArticle)
        startLoggingFailure("offline copy", m_sources.cacheArticle(article));
    startLoggingFailure("display list", syncDisplaySegments(std::move(base)));
    startLoggingFailure("liked and saved flags", loadArticleActionState(article.id));
    if (m_sources.recordRead)
        startLoggingFailure("read mark", m_sources.recordRead(article.id));
    if (m_sources.trackOpen)
        startLoggingFailure("open event", m_sources.trackOpen(article, kOpenSource));
    if (m_articleInstalled)
        m_articleInstalled(article);
    // An article that just came from the server needs no second request.
    if (openedLocally)
        startLoggingFailure("refresh", refreshArticleFromRemoteIfNeeded(article.id));
}

// Tries the server, then a fallback that has content, then the first list page, then the home
// snapshot, and last returns the fallback even without content. A failing source is passed over,
// so the caller sees no result only when nothing was found or the reader is gone.
QCoro::Task<std::optional<ArticleModel>> ArticleReaderState::resolveArticleForOpen(
    QString id, std::optional<ArticleModel> fallback)
{
    QPointer self = this;
    id = id.trimmed();
    if (id.isEmpty())
        co_return fallback;
    try {
        QCoro::Task<std::optional<ArticleModel>> fetching = m_sources.fetchArticle(id);
        std::optional<ArticleModel> fetched = co_await std::move(fetching);
        if (fetched)
            co_return fetched;
    } catch (const std::exception &error) {
        qWarning("Article reader: detail request failed: %s", error.what());
    }
    // The next steps read m_sources, a member, so the reader must still exist. The caller makes
    // its own check and discards the empty answer.
    if (!self || m_disposed)
        co_return std::nullopt;
    if (fallback && fallback->hasContent())
        co_return fallback;
    try {
        QCoro::Task<QList<ArticleModel>> listing = m_sources.fetchFirstPage(kFirstListPage);
        const QList<ArticleModel> page = co_await std::move(listing);
        for (const ArticleModel &article : page) {
            // Both ids are trimmed, so " 42 " in the list matches "42".
            if (article.id.trimmed() == id) {
                const ArticleModel found = article;
                co_return found;
            }
        }
    } catch (const std::exception &error) {
        qWarning("Article reader: first list page failed: %s", error.what());
    }
    if (!self || m_disposed)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<ArticleModel>> finding = m_sources.findSnapshotArticle(id);
        const std::optional<ArticleModel> found = co_await std::move(finding);
        if (found) {
            const ArticleModel merged = fallback ? ArticleModel::mergeDuplicates(*fallback, *found) : *found;
            co_return merged;
        }
    } catch (const std::exception &) {
        // The snapshot is a last resort; its failure leaves the fallback.
    }
    co_return fallback;
}

QCoro::Task<> ArticleReaderState::refreshArticleFromRemoteIfNeeded(QString id)
{
    QPointer self = this;
    id = id.trimmed();
    // Asked again after the request, because an edit or a save can begin while it waits.
    if (id.isEmpty() || editingStarted())
        co_return;
    QCoro::Task<std::optional<ArticleModel>> fetching = m_sources.fetchArticle(id);
    const std::optional<ArticleModel> fetched = co_await std::move(fetching);
    // Another article may have been installed meanwhile, so the answer counts only if the id still
    // matches.
    if (!self || m_disposed || !fetched || !m_article || m_article->id.trimmed() != id)
        co_return;
    // Edits made while the request ran win over the server's copy.
    if (editingStarted())
        co_return;
    const ArticleModel remote = ensureArticleReadable(*fetched);
    // A reference into m_article: it must not be read once m_article is assigned or install() has
    // run.
    const ArticleModel &shown = *m_article;
    const bool contentChanged = differs(remote.contentJson, shown.contentJson);
    const bool detailsChanged = differs(remote.updatedAt, shown.updatedAt) || remote.title != shown.title
        || remote.summary != shown.summary || differs(remote.thumbnailUrl, shown.thumbnailUrl)
        || differs(remote.coverImageUrl, shown.coverImageUrl);
    if (!contentChanged && !detailsChanged)
        co_return;
    // At an offset of 300 changed text is held back and only the details are taken; at 10, or at
    // exactly 24, the whole article is replaced. Before the view is laid out the offset means
    // nothing and does not hold the text back.
    if (contentChanged && m_laidOut && m_scrollOffset > kRefreshScrollLimit && shown.hasContent()) {
        // The text stays under the reader's eyes; the new details still show.
        if (!detailsChanged)
            co_return;
        // The old contentJson stays in this copy, so a later refresh still finds the text
        // different and can bring it in.
        ArticleModel details = shown;
        details.title = remote.title;
        details.summary = remote.summary;
        details.updatedAt = remote.updatedAt;
        details.thumbnailUrl = remote.thumbnailUrl;
        details.coverImageUrl = remote.coverImageUrl;
        m_article = std::move(details);
        changeContent();
        co_return;
    }
    // If the content is refused this throws before any change, and the shown article stays. When
    // started as a follow-up, the logging wrapper reports it.
    Prepared prepared = prepare(remote);
    QList<Segment> base = prepared.base;
    install(std::move(prepared));
    changeContent();
    startLoggingFailure("display list", syncDisplaySegments(std::move(base)));
    if (m_articleInstalled)
        m_articleInstalled(remote);
}

QCoro::Task<> ArticleReaderState::syncDisplaySegments(QList<Segment> base)
{
    QPointer self = this;
    // Taken before any wait. If it is 4 here and an edit makes it 5 while the links are resolved,
    // the finished list is dropped and the edit's own sync supplies the new one.
    const quint64 version = m_segmentsVersion;
    const std::optional<ArticleModel> article = shownArticle();
    QList<Segment> list = base;
    try {
        if (m_bookLinkStep) {
            QCoro::Task<QList<Segment>> linking = m_bookLinkStep(base);
            list = co_await std::move(linking);
        }
        // Runs after the linking step, so duplicates are judged on the list that will be shown.
        if (article)
            list = ArticleDisplaySegments::dropLeadingDuplicateIntroSegments(*article, list);
    } catch (const std::exception &error) {
        qWarning("Article reader: display list failed: %s", error.what());
        // A failed step falls back to the full segments, so the article stays readable without
        // cards or filtering.
        list = base;
    }
    // A newer load, refresh or edit replaced the segments meanwhile: this list is void.
    if (!self || m_disposed || version != m_segmentsVersion)
        co_return;
    m_displaySegments = std::move(list);
    m_readableSegmentCount = ArticleDisplaySegments::narrativeCount(listInUse());
    changeContent();
}

QCoro::Task<> ArticleReaderState::loadUserStatus()
{
    QPointer self = this;
    // Read before the first wait, so a revocation at any later point shows up as a different
    // number.
    const quint64 generation = m_sources.revocationGeneration ? m_sources.revocationGeneration() : 0;
    std::optional<UserModel> user;
    if (m_sources.currentUser) {
        QCoro::Task<std::optional<UserModel>> current = m_sources.currentUser();
        user = co_await std::move(current);
        // The reader may have gone meanwhile, its sources with it.
        if (!self || m_disposed)
            co_return;
    }
    // The stored user is asked only when the first source is unset or names nobody.
    if (!user && m_sources.localUser) {
        QCoro::Task<std::optional<UserModel>> local = m_sources.localUser();
        user = co_await std::move(local);
    }
    if (!self || m_disposed)
        co_return;
    // A revocation while the user loaded makes the answer stale.
    if (m_sources.revocationGeneration && m_sources.revocationGeneration() != generation)
        co_return;
    // May also store no user. The revision rises because visibleSegments() picks its list by
    // canEdit().
    m_currentUser = std::move(user);
    changeContent();
}

QCoro::Task<> ArticleReaderState::loadArticleActionState(QString id)
{
    QPointer self = this;
    id = id.trimmed();
    if (id.isEmpty() || !m_sources.readActionFlags)
        co_return;
    std::optional<std::pair<bool, bool>> flags;
    try {
        QCoro::Task<std::pair<bool, bool>> reading = m_sources.readActionFlags(id);
        flags = co_await std::move(reading);
    } catch (const std::exception &error) {
        qWarning("Article reader: flags could not be read: %s", error.what());
    }
    if (!self || m_disposed)
        co_return;
    // When reading failed, the marks keep the values they had.
    if (flags) {
        m_isLiked = flags->first;
        m_isSaved = flags->second;
    }
    // Set even after a failed read, so whatever waits for the flags is not held up for good.
    m_actionStateLoaded = true;
    // The marks belong to the bar, so the content revision stays and the column is not rebuilt.
    emit changed();
}
