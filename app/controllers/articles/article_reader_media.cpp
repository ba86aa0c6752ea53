/*
 * Turns an editor's triple tap or multi-touch into one media dialog and applies what it returns.
 * Both gestures lead to openMediaInsertDialog(), which does nothing while a dialog is open or a
 * save is running. A picture or video becomes a JSON segment in the editable document and waits
 * there for a later save. A thumbnail takes another path: applyArticleThumbnail() sends it to the
 * server together with the whole content and then replaces the article in the state. The state is
 * shared with the rest of the reader, so it is checked again after each wait.
 */
#include "app/controllers/articles/article_reader_media.h"

#include "app/controllers/articles/article_display_segments.h"
#include "app/controllers/articles/article_reader_texts.h"
#include "app/controllers/articles/segment_inline_editing.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/utils/async/clock.h"

#include <QDateTime>

ArticleReaderMedia::ArticleReaderMedia(Clock &clock, ArticleReaderState &state, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_state(&state)
    , m_hooks(std::move(hooks))
{
}

void ArticleReaderMedia::notify(const QString &message, ArticleReaderExit::Tone tone) const
{
    if (m_hooks.notify)
        m_hooks.notify(message, tone);
}

// The clock counts microseconds and Qt wants milliseconds, so the remainder is cut off. Qt writes
// a local time without a UTC offset, so the text does not say which zone it belongs to.
QString ArticleReaderMedia::nowLocalIso() const
{
    return QDateTime::fromMSecsSinceEpoch(m_clock.nowUtcMicros() / 1000).toLocalTime().toString(Qt::ISODateWithMs);
}

// Measures the gap between neighbouring taps, not the whole series: taps at 0, 700 and 1400 ms
// open the dialog, although the first and last are further apart than 750 ms. A gap of exactly 750
// ms still counts; a longer one starts again at one.
void ArticleReaderMedia::registerTap()
{
    if (!m_state || !m_state->canEdit())
        return;
    // The steady clock is used because a change of the system time must not stretch or shrink a
    // gap.
    const qint64 now = m_clock.steadyMicros();
    const qint64 gap = std::chrono::duration_cast<std::chrono::microseconds>(kTapGap).count();
    if (!m_lastTapMicros || now - *m_lastTapMicros > gap)
        m_taps = 1;
    else
        ++m_taps;
    m_lastTapMicros = now;
    if (m_taps >= 3) {
        // Cleared before the dialog starts, so a fourth tap begins a new series.
        m_taps = 0;
        m_lastTapMicros.reset();
        GlobalErrorHandler::startGuarded(openMediaInsertDialog());
    }
}

void ArticleReaderMedia::multiTouch()
{
    if (!m_state || !m_state->canEdit())
        return;
    // Earlier taps are forgotten, so they cannot complete a triple tap after this gesture.
    m_taps = 0;
    m_lastTapMicros.reset();
    GlobalErrorHandler::startGuarded(openMediaInsertDialog());
}

QCoro::Task<> ArticleReaderMedia::openMediaInsertDialog()
{
    QPointer self = this;
    // While a save waits for the server nothing could be added: the dialog waits too.
    if (!m_state || !m_state->canEdit() || m_state->isSaving() || m_dialogOpen || !isShown() || !m_hooks.showDialog)
        co_return;
    // Set before the dialog is awaited; a gesture that comes in meanwhile finds it set and
    // returns.
    m_dialogOpen = true;
    std::optional<MediaInsertResult> result;
    try {
        QCoro::Task<std::optional<MediaInsertResult>> showing = m_hooks.showDialog();
        result = co_await std::move(showing);
    } catch (...) {
        // Without this reset a dialog that threw would block all later ones. The exception itself
        // goes on to the caller.
        if (self)
            m_dialogOpen = false;
        throw;
    }
    if (!self)
        co_return;
    m_dialogOpen = false;
    // No result means the dialog was closed. The document is looked up again because it may have
    // changed or gone while the dialog was open.
    if (!isShown() || !result || !m_state || !m_state->editableDocument())
        co_return;
    // Handled before any segment is built: a thumbnail belongs to the article's own picture
    // fields, not to a new segment.
    if (result->type == MediaInsertType::Thumbnail) {
        co_await applyArticleThumbnail(std::move(*result));
        co_return;
    }
    EditableSegmentsDocument *document = m_state->editableDocument();
    const ordered_json segment = buildMediaSegment(*result, document->resolveNextSegmentIndex(),
        SegmentInlineEditing::readerIdentity(m_state->currentUser()), nowLocalIso());
    // A refused insert ends here, so the inline field stays open and no edit or success is
    // reported.
    if (!document->insertSegment(segment))
        co_return;
    if (m_hooks.closeInlineEditor)
        m_hooks.closeInlineEditor();
    m_state->documentEdited();
    notify(ArticleReaderTexts::mediaAdded, ArticleReaderExit::Tone::Info);
}

// The address is stored as given. File name, media id and video address are trimmed, and left out
// altogether when missing or blank: " a.png " is stored as "a.png", while "  " adds no key.
ordered_json ArticleReaderMedia::buildMediaSegment(
    const MediaInsertResult &result, qint64 index, const QString &insertedBy, const QString &insertedAt)
{
    ordered_json segment = ordered_json::object();
    switch (result.type) {
    case MediaInsertType::Thumbnail:
        segment["type"] = "image [!THUMBNAIL]";
        break;
    case MediaInsertType::InlineImage:
        segment["type"] = "image";
        break;
    case MediaInsertType::Video:
        segment["type"] = "video";
        break;
    }
    segment["index"] = index;
    segment["url"] = result.url.toStdString();
    segment["inserted_by"] = insertedBy.toStdString();
    segment["inserted_at"] = insertedAt.toStdString();
    const auto putTrimmed = [&segment](const char *key, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty())
            segment[key] = value->trimmed().toStdString();
    };
    putTrimmed("fileName", result.fileName);
    putTrimmed("mediaFileId", result.mediaId);
    putTrimmed("youtubeUrl", result.youtubeUrl);
    return segment;
}

int ArticleReaderMedia::removeThumbnailSegments(EditableSegmentsDocument &document)
{
    int removed = 0;
    const QList<Segment> segments = document.segments();
    // Runs from the end, because a deletion moves the later segments down. With thumbnails at 1
    // and 3, deleting 3 first leaves 1 in place; going forwards, the second would have moved to 2
    // and the list's index would be wrong.
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        if (ArticleDisplaySegments::isThumbnailImage(segments[i]) && document.deleteSegment(i))
            ++removed;
    }
    return removed;
}

// Sends the new picture as both thumbnail and cover, along with the current content, so edits
// still pending in the document go out too. A blank address is turned away before the saving mark
// is set.
QCoro::Task<> ArticleReaderMedia::applyArticleThumbnail(MediaInsertResult result)
{
    QPointer self = this;
    QPointer<ArticleReaderState> state = m_state;
    const QString url = result.url.trimmed();
    if (!state || !state->article() || !state->document() || url.isEmpty())
        co_return;
    state->setSaving(true);
    try {
        // The thumbnail images go from a copy: a failed change leaves the document as it was.
        EditableSegmentsDocument copy = *state->document();
        removeThumbnailSegments(copy);
        const QString content = copy.toContentJson();
        // Copied before the wait, as the base for the new article when the server returns none.
        const ArticleModel article = *state->article();
        std::optional<ArticleModel> returned;
        if (m_hooks.updateContent) {
            QCoro::Task<std::optional<ArticleModel>> sending = m_hooks.updateContent({.id = article.id,
                .title = article.title,
                .contentJson = content,
                .isActive = article.isActive,
                .summary = article.summary,
                .thumbnailUrl = url,
                .coverImageUrl = url,
                .author = article.author,
                .tags = article.tags,
                .contentTags = article.contentTags});
            returned = co_await std::move(sending);
        }
        if (!self || !state || state->isDisposed() || !isShown())
            co_return;
        // Both branches carry the new address: it fills blank pictures in a returned article, and
        // is written into the local copy if none came back.
        const ArticleModel saved = returned
            ? ArticleReaderExit::ensureArticleContent(*state, *returned, content, url, url)
            : state->copyArticleWithContent(article, content, url, url);
        // The inline field is closed before the article it was opened on is replaced.
        if (m_hooks.closeInlineEditor)
            m_hooks.closeInlineEditor();
        state->replaceArticle(saved);
        state->setSaving(false);
        notify(ArticleReaderTexts::thumbnailSaved, ArticleReaderExit::Tone::Success);
    } catch (const AuthRequiredException &error) {
        // The document was not touched before the answer, so a failure has only the saving mark to
        // undo and a message to show.
        if (self && state && !state->isDisposed() && isShown()) {
            state->setSaving(false);
            notify(error.message(), ArticleReaderExit::Tone::Error);
        }
    } catch (const std::exception &) {
        if (self && state && !state->isDisposed() && isShown()) {
            state->setSaving(false);
            notify(ArticleReaderTexts::thumbnailFailed, ArticleReaderExit::Tone::Error);
        }
    }
}
