/*
 * Decides whether the article reader may be left, saves an editor's changes on the way out, and
 * sorts raw pointer events into swipes, taps and multi-touch. A pop enters at allowPop(), which
 * either lets it go or holds it and starts leaveAfterAsking(); that asks, saves if wanted, and
 * ends in popReader(), which closes the page. The closing flag links the two ends, so a pop begun
 * by code is not questioned again. After each wait the coroutines check that the object and the
 * page are still there before they go on. The pointer class is independent of the exit class and
 * reaches the outside only through its hooks.
 */
#include "app/controllers/articles/article_reader_exit.h"

#include "app/controllers/articles/article_reader_texts.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/error_reporting/global_error_handler.h"

#include <cmath>

ArticleReaderExit::ArticleReaderExit(ArticleReaderState &state, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_state(&state)
    , m_hooks(std::move(hooks))
{
}

// Without the hook there is no inline field to ask about, which counts as no draft.
bool ArticleReaderExit::hasUnsavedEditingDraft() const
{
    return m_state && m_state->canEdit() && m_hooks.hasUnsavedDraft && m_hooks.hasUnsavedDraft();
}

// A reader who cannot edit is not held back. For an editor, a running save blocks as well as
// unsaved work, since leaving would cut off its outcome.
bool ArticleReaderExit::shouldBlockBackPop() const
{
    if (!m_state || !m_state->canEdit())
        return false;
    return m_state->isSaving() || m_state->hasPendingChanges() || hasUnsavedEditingDraft();
}

bool ArticleReaderExit::allowPop()
{
    // popReader() has already taken care of the snapshot, so this pop passes without a second one.
    // The flag is used up here and the next pop is judged afresh.
    if (m_closingByCode) {
        m_closingByCode = false;
        return true;
    }
    if (!shouldBlockBackPop()) {
        if (m_hooks.recordSnapshot)
            GlobalErrorHandler::startGuarded(m_hooks.recordSnapshot(kPopScope));
        return true;
    }
    // The guard has to answer at once, so this pop is refused and the question runs on its own; if
    // the editor agrees, popReader() closes the page later.
    GlobalErrorHandler::startGuarded(handleExitRequest(kPopScopeIntercepted));
    return false;
}

void ArticleReaderExit::notify(const QString &message, Tone tone) const
{
    if (m_hooks.notify)
        m_hooks.notify(message, tone);
}

QCoro::Task<> ArticleReaderExit::handleExitRequest(QString reason)
{
    QCoro::Task<bool> leaving = leaveAfterAsking(std::move(reason));
    co_await std::move(leaving);
}

// Leaves directly when there is nothing to save. The reason grows with the answer:
// "article_reader_swipe_back" becomes "article_reader_swipe_back_discard" or
// "article_reader_swipe_back_save", and is what the snapshot receives.
QCoro::Task<bool> ArticleReaderExit::leaveAfterAsking(QString reason)
{
    QPointer self = this;
    if (!m_state || !isShown())
        co_return false;
    if (m_state->canEdit()) {
        if (m_state->isSaving()) {
            notify(ArticleReaderTexts::savingWait, Tone::Warning);
            co_return false;
        }
        if (m_state->hasPendingChanges() || hasUnsavedEditingDraft()) {
            // Cancel is the starting value, so without a dialog hook unsaved work keeps the reader
            // open.
            PendingExitAction answer = PendingExitAction::Cancel;
            if (m_hooks.askExit) {
                QCoro::Task<PendingExitAction> asking = m_hooks.askExit();
                answer = co_await std::move(asking);
            }
            if (!self || !m_state || !isShown() || answer == PendingExitAction::Cancel)
                co_return false;
            if (answer == PendingExitAction::Discard) {
                reason += QStringLiteral("_discard");
            } else {
                // The draft is handled before the article, so that whatever it adds to the pending
                // changes is covered by the save below. A draft still unsaved after the hook ran
                // keeps the reader open.
                if (hasUnsavedEditingDraft()) {
                    if (m_hooks.saveDraft)
                        m_hooks.saveDraft();
                    if (hasUnsavedEditingDraft())
                        co_return false;
                }
                if (m_state->hasPendingChanges()) {
                    co_await saveArticleChanges();
                    // saveArticleChanges() reports its failures as notices and does not throw
                    // them, so the outcome is read from the state: changes still pending mean the
                    // save did not succeed.
                    if (!self || !m_state || !isShown() || m_state->hasPendingChanges() || m_state->isSaving())
                        co_return false;
                }
                reason += QStringLiteral("_save");
            }
        }
    }
    co_await popReader(reason);
    co_return true;
}

QCoro::Task<> ArticleReaderExit::popReader(QString reason)
{
    QPointer self = this;
    if (!isShown())
        co_return;
    // Set before the snapshot is awaited, so that a pop arriving during the wait passes allowPop()
    // without a question or a second snapshot.
    m_closingByCode = true;
    if (m_hooks.recordSnapshot) {
        QCoro::Task<> recording = m_hooks.recordSnapshot(reason);
        co_await std::move(recording);
    }
    // The page may have gone during the wait; close() is then not called.
    if (!self || !isShown())
        co_return;
    if (m_hooks.close)
        m_hooks.close();
}

// Does nothing when there is nothing to save or a save is already running. The saving mark set
// below is what turns a second call away.
QCoro::Task<> ArticleReaderExit::saveArticleChanges()
{
    QPointer self = this;
    if (!m_state || !m_state->canEdit() || !m_state->article() || !m_state->hasPendingChanges() || m_state->isSaving())
        co_return;
    // A local guarded pointer, because the state must be checked after the wait even when this
    // object, and m_state with it, is gone.
    QPointer<ArticleReaderState> state = m_state;
    state->setSaving(true);
    try {
        // Article and content are fixed before the wait. The article is a copy, so the fallback
        // below still has the values that were sent.
        const ArticleModel article = *state->article();
        const QString content = state->document()->toContentJson();
        std::optional<ArticleModel> returned;
        if (m_hooks.updateContent) {
            QCoro::Task<std::optional<ArticleModel>> sending = m_hooks.updateContent({.id = article.id,
                .title = article.title,
                .contentJson = content,
                .isActive = article.isActive,
                .summary = article.summary,
                .thumbnailUrl = article.thumbnailUrl,
                .coverImageUrl = article.coverImageUrl,
                .author = article.author,
                .tags = article.tags,
                .contentTags = article.contentTags});
            returned = co_await std::move(sending);
        }
        if (!self || !state || state->isDisposed() || !isShown())
            co_return;
        // An answer without an article means the sent content is taken as the saved one; a
        // returned article is completed where its content is blank.
        const ArticleModel saved = returned ? ensureArticleContent(*state, *returned, content)
                                            : state->copyArticleWithContent(article, content);
        state->replaceArticle(saved);
        state->setSaving(false);
        notify(ArticleReaderTexts::changesSaved, Tone::Success);
    } catch (const AuthRequiredException &error) {
        if (self && state && !state->isDisposed() && isShown()) {
            state->setSaving(false);
            notify(error.message(), Tone::Error);
        }
    } catch (const std::exception &) {
        if (self && state && !state->isDisposed() && isShown()) {
            state->setSaving(false);
            notify(ArticleReaderTexts::saveChangesFailed, Tone::Error);
        }
    }
}

// Returns the saved article untouched if its content is present and each picture is either present
// or has no fallback. Otherwise just the blank parts are filled: blank content with a thumbnail
// "t.png" takes the sent content and keeps "t.png". Text of spaces alone counts as blank.
ArticleModel ArticleReaderExit::ensureArticleContent(const ArticleReaderState &state, const ArticleModel &saved,
    const QString &sentContent, std::optional<QString> fallbackThumbnailUrl,
    std::optional<QString> fallbackCoverImageUrl)
{
    const auto blank = [](const std::optional<QString> &text) { return !text || text->trimmed().isEmpty(); };
    if (!blank(saved.contentJson) && (!blank(saved.thumbnailUrl) || !fallbackThumbnailUrl)
        && (!blank(saved.coverImageUrl) || !fallbackCoverImageUrl))
        return saved;
    return state.copyArticleWithContent(saved, blank(saved.contentJson) ? sentContent : *saved.contentJson,
        blank(saved.thumbnailUrl) ? fallbackThumbnailUrl : saved.thumbnailUrl,
        blank(saved.coverImageUrl) ? fallbackCoverImageUrl : saved.coverImageUrl);
}

ArticleReaderPointers::ArticleReaderPointers(Hooks hooks)
    : m_hooks(std::move(hooks))
{
}

void ArticleReaderPointers::down(int id, QPointF position, std::chrono::milliseconds at)
{
    m_down.insert(id, {position, at});
    // Fires when the third pointer lands and then stays latched until no pointer is down: a fourth
    // finger, or one lifted and put back, does not fire again.
    if (m_hooks.isEditor && m_hooks.isEditor() && !m_multiTouch && m_down.size() >= 3) {
        m_multiTouch = true;
        if (m_hooks.multiTouch)
            m_hooks.multiTouch();
    }
}

void ArticleReaderPointers::cancel(int id)
{
    m_down.remove(id);
    if (m_down.isEmpty())
        m_multiTouch = false;
}

void ArticleReaderPointers::up(int id, QPointF position, std::chrono::milliseconds at)
{
    // Counted before cancel() removes this pointer; with another one still down, the release is no
    // gesture.
    const bool only = m_down.size() == 1;
    const auto found = m_down.constFind(id);
    // Copied out of the hash, since cancel() removes the entry and the iterator would no longer be
    // valid.
    const std::optional<Down> start = found != m_down.constEnd() ? std::optional<Down>(*found) : std::nullopt;
    cancel(id);
    if (!only || !start)
        return;
    const std::chrono::milliseconds duration = at - start->at;
    const QPointF delta = position - start->position;
    // The swipe is tried first, so a movement taken as a swipe is not also reported as a tap.
    if (m_hooks.isSwipeBack && m_hooks.isSwipeBack(delta, start->position, duration)) {
        if (m_hooks.swipeBack)
            m_hooks.swipeBack();
        return;
    }
    // Both limits are inclusive: a move of (10, 14) is about 17.2 long and passes the limit of 18,
    // while (13, 13) at about 18.4 does not.
    if (m_hooks.isEditor && m_hooks.isEditor() && duration <= kMaxTapDuration
        && std::hypot(delta.x(), delta.y()) <= kMaxTapTravel && m_hooks.tap)
        m_hooks.tap();
}
