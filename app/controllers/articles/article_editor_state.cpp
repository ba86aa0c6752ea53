/*
 * Holds the article form and keeps three forms of its content in step: the text, the editable
 * document parsed from it and the segment list on show. A text change reaches the document through
 * a delayed refreshPreview, while an edit of the document returns to the text through
 * documentEdited, silently, so the two do not trigger each other. Sending and uploading obtain a
 * token first and leave a refused sign-in to handleAuthRequired. The object may be destroyed while
 * a coroutine waits, so a QPointer is tested before members are used again.
 */
#include "app/controllers/articles/article_editor_state.h"

#include "app/config/installed_sanitizers.h"
#include "app/controllers/articles/article_editor_content.h"
#include "app/controllers/articles/article_editor_texts.h"
#include "app/models/segments/segment_format_error.h"
#include "app/models/segments/segment_parser.h"
#include "app/services/account/auth_required_exception.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/user_error.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <QFileInfo>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// The text of a failure for a message: UserError's own sentence, else what() with addresses masked.
QString failureText(const std::exception &error)
{
    if (const auto *user = dynamic_cast<const UserError *>(&error))
        return sanitizeDiagnosticText(user->message());
    return sanitizeDiagnosticText(QString::fromUtf8(error.what()));
}

QString boolText(bool value)
{
    return value ? u"true"_s : u"false"_s;
}

} // namespace

// The inline editor asks for the document on each use instead of keeping a pointer, because
// refreshPreview and submitArticle reset m_document. It gets null while there is no document. The
// functions capture this, which holds because m_inline is a member and dies with the object.
ArticleEditorState::ArticleEditorState(Clock &clock, Services services, Ui ui, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_services(std::move(services))
    , m_ui(std::move(ui))
    , m_inline({
          .document = [this]() -> EditableSegmentsDocument * { return m_document ? &*m_document : nullptr; },
          .editorIdentity = [] { return kEditorIdentity; },
          .documentChanged = [this] { documentEdited(); },
      })
{
}

ArticleEditorState::~ArticleEditorState()
{
    dispose();
}

QCoro::Task<> ArticleEditorState::start()
{
    log(u"_checkAuthOnOpen"_s);
    if (m_authCheckedOnOpen)
        co_return;
    // Set before the wait, so a second call made during the token check returns at once.
    m_authCheckedOnOpen = true;
    // With false the check never opens the sign-in page; it only fills m_activeToken when a token
    // is there.
    QCoro::Task<std::optional<QString>> checking = ensureSessionToken(false);
    co_await std::move(checking);
}

// May be called early by the owner and again by the destructor; the flag lets the steps run once.
// The pending refresh and the inline edit are ended before the services are closed.
void ArticleEditorState::dispose()
{
    if (m_disposed)
        return;
    m_disposed = true;
    m_previewDebounce.cancel();
    m_inline.close();
    if (m_services.dispose)
        m_services.dispose();
}

// Fields holding nothing but white space count as empty.
bool ArticleEditorState::holdsForm() const
{
    return !contentText::isBlank(m_title) || !contentText::isBlank(m_thumbnailUrl) || !contentText::isBlank(m_json);
}

void ArticleEditorState::setThumbnailUrl(QString url)
{
    m_thumbnailUrl = std::move(url);
    const QString resolved = ArticleEditorContent::resolveThumbnailPreviewUrl(m_thumbnailUrl, m_services.primaryBaseUrl);
    // The field's text is stored as typed, but listeners hear of it only when the resolved address
    // differs. Typing a space after the address changes nothing in the preview and emits nothing.
    if (resolved != m_thumbnailPreviewUrl && mounted()) {
        m_thumbnailPreviewUrl = resolved;
        emit changed();
    }
}

QString ArticleEditorState::thumbnailImageUrl() const
{
    if (m_thumbnailPreviewUrl.isEmpty())
        return {};
    return sanitizeNetworkUrl(m_thumbnailPreviewUrl, m_services.primaryBaseUrl, RelativeUrl::PrependBase)
        .value_or(m_thumbnailPreviewUrl);
}

void ArticleEditorState::setContentText(QString text)
{
    m_json = std::move(text);
    onJsonChanged();
}

// The flag makes onJsonChanged return early, so no delayed refresh is scheduled and the caller
// must bring the preview up to date itself. A refresh that is already pending is not cancelled
// here.
void ArticleEditorState::setJsonSilently(QString text)
{
    m_suppressJsonListener = true;
    m_json = std::move(text);
    onJsonChanged();
    m_suppressJsonListener = false;
}

void ArticleEditorState::onJsonChanged()
{
    if (m_suppressJsonListener || !mounted())
        return;
    // The parse waits for kPreviewDebounce after a change, and the new timer takes the place of
    // the stored one, so fast typing does not parse the content at each key.
    m_previewDebounce = m_clock.singleShot(kPreviewDebounce, [this] { refreshPreview(); });
}

// The order matters because m_json changes at once while the error and the segments follow only
// after the delay. A text just cleared thus shows as no content, although the old segments are
// still held.
ArticleEditorState::Preview ArticleEditorState::preview() const
{
    if (contentText::isBlank(m_json))
        return Preview::NoContent;
    if (m_previewError && !contentText::isBlank(*m_previewError))
        return Preview::ParseError;
    if (m_segments.isEmpty())
        return Preview::NoSegments;
    return Preview::Segments;
}

void ArticleEditorState::refreshPreview()
{
    if (!mounted())
        return;
    const QString text = contentText::trimmed(m_json);
    // The inline edit works on m_document, so it is closed before the document is reset or
    // replaced.
    m_inline.close();
    if (text.isEmpty()) {
        m_document.reset();
        m_segments.clear();
        m_previewError.reset();
        emit changed();
        return;
    }
    const SegmentParseResult result = parseSegmentsFromJson(text);
    m_document.reset();
    // The parser's segments are shown even when no document can be made from them. The document
    // needs a result without an error, with at least one segment and with normalised JSON.
    m_segments = result.segments;
    m_previewError = result.error;
    if (!result.error && !result.segments.isEmpty() && result.normalizedJson
        && !contentText::isBlank(*result.normalizedJson)) {
        try {
            m_document = EditableSegmentsDocument::fromContentJson(*result.normalizedJson, &m_clock);
            // The list is taken from the document again, so that a position in m_segments names
            // the same segment for the inline editor.
            m_segments = m_document->segments();
            m_previewError.reset();
        } catch (const SegmentFormatError &error) {
            // The document stays empty here, so the segments cannot be edited, and preview() puts
            // the error before them.
            m_previewError = QString::fromUtf8(error.what());
        }
    }
    emit changed();
}

QCoro::Task<> ArticleEditorState::openContentInputDialog()
{
    if (!m_ui.askContent)
        co_return;
    QPointer self = this;
    QCoro::Task<std::optional<QString>> asking = m_ui.askContent(m_json);
    const std::optional<QString> result = co_await std::move(asking);
    // No result leaves the content as it was, whereas an empty text is a result and clears it.
    if (!self || !mounted() || !result)
        co_return;
    setJsonSilently(extractTitleAndRemove(contentText::trimmed(*result)));
    refreshPreview();
}

// The pasted text replaces the whole content instead of being added to it. The preview is rebuilt
// at once, since the silent setter schedules nothing.
void ArticleEditorState::pasteFromClipboard()
{
    const QString text = m_ui.clipboardText ? m_ui.clipboardText() : QString();
    if (contentText::isBlank(text)) {
        notify(ArticleEditorTexts::nothingToPaste, MessageLength::Short);
        return;
    }
    setJsonSilently(extractTitleAndRemove(text));
    refreshPreview();
}

// A title already entered wins: the text is then returned untouched, with its title markup still
// inside. When a title is taken from the text, fieldsChanged tells the listeners that the field
// was filled from here.
QString ArticleEditorState::extractTitleAndRemove(const QString &text)
{
    if (!contentText::isBlank(m_title))
        return text;
    ArticleEditorContent::TitleExtraction found = ArticleEditorContent::extractTitle(text);
    if (!found.title)
        return text;
    m_title = *found.title;
    emit fieldsChanged();
    return found.content;
}

// Checks the title and the content, parses the content, obtains a token and then sends. A failure
// at any of these steps keeps the form as it is; only a successful send clears it.
QCoro::Task<> ArticleEditorState::submitArticle()
{
    log(u"_submitArticle start"_s);
    if (m_isSending) {
        log(u"_submitArticle skipped: already sending"_s);
        co_return;
    }
    const QString title = contentText::trimmed(m_title);
    if (title.isEmpty()) {
        log(u"_submitArticle validation failed: title is empty"_s);
        notify(ArticleEditorTexts::titleRequired, MessageLength::Short);
        co_return;
    }
    log(u"_submitArticle title validated: length="_s + QString::number(title.size()));
    const QString content = contentText::trimmed(m_json);
    if (content.isEmpty()) {
        log(u"_submitArticle validation failed: content is empty"_s);
        notify(ArticleEditorTexts::contentRequired, MessageLength::Short);
        co_return;
    }
    log(u"_submitArticle content received: length="_s + QString::number(content.size()));
    log(u"_submitArticle parsing segments"_s);
    // The text is parsed afresh because m_segments may be behind it by the length of the preview
    // delay.
    const SegmentParseResult result = parseSegmentsFromJson(content);
    if (result.error || result.segments.isEmpty()) {
        log(u"_submitArticle parse failed: error="_s + result.error.value_or(u"null"_s) + u", segments="_s
            + QString::number(result.segments.size()));
        // A failed parse is shown in the preview straight away, through the same members
        // refreshPreview sets, without waiting for the timer.
        m_inline.close();
        m_document.reset();
        m_segments = result.segments;
        m_previewError = result.error.value_or(ArticleEditorTexts::noSegmentInContent);
        emit changed();
        notify(*m_previewError, MessageLength::Standard);
        co_return;
    }
    log(u"_submitArticle parse success: segments="_s + QString::number(result.segments.size()));
    const bool normalized = result.normalizedJson && !contentText::isBlank(*result.normalizedJson);
    // The parser's normalised JSON is sent when there is one, so tag markup or HTML leaves the
    // editor as segments JSON; otherwise the trimmed text goes out as typed.
    const QString payload = normalized ? *result.normalizedJson : content;
    log(u"_submitArticle payload prepared: normalized="_s + boolText(normalized) + u", length="_s
        + QString::number(payload.size()));

    // Set only after the checks, so their early returns have nothing to undo. No wait comes before
    // this line, so two calls cannot both get past the test at the top.
    m_isSending = true;
    log(u"_submitArticle state updated: isSending=true"_s);
    emit changed();

    QPointer self = this;
    // C++ does not allow co_await inside a catch block, so the handler only sets this flag and the
    // sign-in work follows after the try.
    bool authRequired = false;
    try {
        log(u"_submitArticle requesting session token"_s);
        QCoro::Task<std::optional<QString>> asking = requireSessionToken();
        const std::optional<QString> token = co_await std::move(asking);
        if (!self)
            co_return;
        // requireSessionToken has already told the user to sign in, so this branch only logs.
        if (!token) {
            log(u"_submitArticle aborted: token is null"_s);
        } else {
            log(u"_submitArticle token acquired: length="_s + QString::number(token->size()));
            log(u"_submitArticle sending API request"_s);
            QCoro::Task<std::optional<ArticleModel>> sending
                = m_services.createArticle(title, payload, contentText::trimmed(m_thumbnailUrl), *token);
            co_await std::move(sending); // the returned record is not used: a bare success counts
            if (!self)
                co_return;
            log(u"_submitArticle API success"_s);
            if (mounted()) {
                notify(ArticleEditorTexts::articleSent, MessageLength::Short);
                resetEditorAfterSubmit();
            }
        }
    } catch (const AuthRequiredException &error) {
        // This handler must stand before the one for std::exception, which would otherwise catch
        // the refusal as an ordinary send failure.
        if (!self)
            co_return;
        log(u"_submitArticle failed: "_s + failureText(error));
        log(u"_submitArticle auth required: handling"_s);
        authRequired = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        log(u"_submitArticle failed: "_s + failureText(error));
        if (mounted())
            notify(ArticleEditorTexts::sendFailedPrefix + failureText(error), MessageLength::Standard);
    }
    if (authRequired) {
        // m_isSending is still true while the user signs in, so another send is turned away until
        // that ends. The article is not sent again by itself; the form keeps it for the next try.
        QCoro::Task<> handling = handleAuthRequired(true);
        co_await std::move(handling);
        if (!self)
            co_return;
    }
    log(u"_submitArticle finally"_s);
    if (mounted()) {
        m_isSending = false;
        log(u"_submitArticle state updated: isSending=false"_s);
        emit changed();
    }
}

void ArticleEditorState::resetEditorAfterSubmit()
{
    if (!mounted())
        return;
    // Cancelled first, because setJsonSilently leaves a pending refresh running, and it would fire
    // on the cleared form.
    m_previewDebounce.cancel();
    m_title.clear();
    m_thumbnailUrl.clear();
    setJsonSilently(QString());
    m_inline.close();
    m_document.reset();
    m_segments.clear();
    m_previewError.reset();
    m_thumbnailPreviewUrl.clear();
    emit fieldsChanged();
    emit changed();
}

QCoro::Task<> ArticleEditorState::pickThumbnail()
{
    // Nothing is started while an upload runs, or when the means to pick, crop or read a file were
    // not supplied.
    if (m_isUploadingThumbnail || !m_ui.pickImageFile || !m_ui.cropThumbnail || !m_services.readFile)
        co_return;
    QPointer self = this;
    std::optional<QByteArray> cropped;
    QString fileName;
    try {
        QCoro::Task<std::optional<QString>> picking = m_ui.pickImageFile();
        const std::optional<QString> path = co_await std::move(picking);
        if (!self || !path || path->isEmpty())
            co_return;
        QCoro::Task<QByteArray> reading = m_services.readFile(*path);
        const QByteArray bytes = co_await std::move(reading);
        if (!self)
            co_return;
        // Empty bytes stand for a file that could not be opened as well as for an empty one.
        if (bytes.isEmpty()) {
            if (mounted())
                notify(ArticleEditorTexts::fileUnreadable, MessageLength::Short);
            co_return;
        }
        if (!mounted())
            co_return;
        QCoro::Task<std::optional<QByteArray>> cropping = m_ui.cropThumbnail(bytes);
        cropped = co_await std::move(cropping);
        // No crop result means there is nothing to upload, so the method ends without a message.
        if (!self || !cropped || cropped->isEmpty())
            co_return;
        // The cropped bytes are JPEG whatever was picked, so the name says so.
        const QString base = QFileInfo(*path).completeBaseName();
        // "photo.png" becomes "photo.jpg" and "a.b.png" becomes "a.b.jpg"; a file called just
        // ".png" has no base name and becomes "thumbnail.jpg".
        fileName = (base.isEmpty() ? u"thumbnail"_s : base) + u".jpg"_s;
    } catch (const std::exception &error) {
        if (self && mounted())
            notify(ArticleEditorTexts::pickFailedPrefix + failureText(error), MessageLength::Standard);
        co_return;
    }
    // Stands outside the try because uploadThumbnailBytes reports its own failures; inside, they
    // could be announced as a failed pick.
    QCoro::Task<> uploading = uploadThumbnailBytes(*cropped, fileName);
    co_await std::move(uploading);
}

QCoro::Task<> ArticleEditorState::uploadThumbnailBytes(QByteArray bytes, QString fileName)
{
    m_isUploadingThumbnail = true;
    emit changed();
    QPointer self = this;
    bool authRequired = false;
    try {
        QCoro::Task<std::optional<QString>> asking = requireSessionToken();
        const std::optional<QString> token = co_await std::move(asking);
        if (!self)
            co_return;
        // Without a token nothing is uploaded, and the user has already been asked to sign in; the
        // flag is still cleared at the end.
        if (token) {
            QCoro::Task<std::optional<QString>> uploading = m_services.uploadImage(bytes, fileName, *token);
            const std::optional<QString> url = co_await std::move(uploading);
            if (!self || !mounted())
                co_return;
            if (url && !contentText::isBlank(*url)) {
                // The setter refreshes the preview address, while fieldsChanged tells the
                // listeners that the address itself was set from here and not typed.
                setThumbnailUrl(contentText::trimmed(*url));
                emit fieldsChanged();
                notify(ArticleEditorTexts::thumbnailUploaded, MessageLength::Short);
            } else {
                notify(ArticleEditorTexts::thumbnailUploadFailed, MessageLength::Short);
            }
        }
    } catch (const AuthRequiredException &) {
        if (!self)
            co_return;
        authRequired = true;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        if (mounted())
            notify(ArticleEditorTexts::thumbnailUploadErrorPrefix + failureText(error), MessageLength::Standard);
    }
    if (authRequired) {
        // A refused upload keeps the stored sign-in.
        QCoro::Task<> handling = handleAuthRequired(false);
        co_await std::move(handling);
        if (!self)
            co_return;
    }
    if (mounted()) {
        m_isUploadingThumbnail = false;
        emit changed();
    }
}

// Loads the books, lets the user pick from those a card can be made for, and writes the card into
// the content text. Leaving the picker without a book ends it silently.
QCoro::Task<> ArticleEditorState::addBookCardSegment()
{
    if (!m_services.getBooks || !m_ui.pickBook)
        co_return;
    QPointer self = this;
    QList<BookModel> books;
    try {
        QCoro::Task<QList<BookModel>> loading = m_services.getBooks();
        books = co_await std::move(loading);
    } catch (const std::exception &error) {
        if (self && mounted())
            notify(ArticleEditorTexts::booksLoadErrorPrefix + failureText(error), MessageLength::Standard);
        co_return;
    }
    if (!self || !mounted())
        co_return;
    QList<BookModel> candidates = ArticleEditorContent::bookCardCandidates(books);
    if (candidates.isEmpty()) {
        notify(ArticleEditorTexts::noBooksToAdd, MessageLength::Short);
        co_return;
    }
    QCoro::Task<std::optional<BookModel>> picking = m_ui.pickBook(std::move(candidates));
    const std::optional<BookModel> book = co_await std::move(picking);
    if (!self || !mounted() || !book)
        co_return;
    // The success message depends on the result, because insertBookCardIntoJson announces its own
    // failures.
    if (insertBookCardIntoJson(*book))
        notify(ArticleEditorTexts::bookCardAddedPrefix + book->title, MessageLength::Short);
}

// Works on the text and not on m_document, so a card can be added to empty content too: the root
// then starts as an object with an empty list, and the first card gets index 0. When it returns
// false, the text is unchanged.
bool ArticleEditorState::insertBookCardIntoJson(const BookModel &book)
{
    const QString text = contentText::trimmed(m_json);
    ordered_json root = ordered_json {{"segments", ordered_json::array()}};
    if (!text.isEmpty()) {
        try {
            root = ArticleEditorContent::decodeContentRoot(text);
        } catch (const UserError &error) {
            notify(ArticleEditorTexts::contentFormatErrorPrefix + error.message(), MessageLength::Standard);
            return false;
        }
    }
    // The pointer leads into root, so appending through it changes the value that is dumped below.
    ordered_json *list = ArticleEditorContent::extractSegmentsForEditing(root);
    if (!list) {
        notify(ArticleEditorTexts::noSegmentsList, MessageLength::Short);
        return false;
    }
    const qint64 index = ArticleEditorContent::resolveNextSegmentIndex(*list);
    list->push_back(ArticleEditorContent::buildBookCardSegment(book, index));
    setJsonSilently(QString::fromStdString(root.dump(2, ' ', false, ordered_json::error_handler_t::replace)));
    refreshPreview();
    return true;
}

// Looks for the book in the local store, falls back to a record made from the card, and then opens
// the reader or the download page. A failed lookup is only logged, since the card has enough to go
// on.
QCoro::Task<> ArticleEditorState::openBookFromCard(BookCardData card)
{
    const QString id = card.id.value_or(QString()); // used as it stands, untrimmed
    if (id.isEmpty()) {
        notify(ArticleEditorTexts::bookIdMissing, MessageLength::Short);
        co_return;
    }
    QPointer self = this;
    std::optional<BookModel> stored;
    if (m_services.getStoredBook) {
        try {
            QCoro::Task<std::optional<BookModel>> looking = m_services.getStoredBook(id);
            stored = co_await std::move(looking);
        } catch (const std::exception &error) {
            log(u"_openBookFromCard local lookup failed: "_s + failureText(error)); // the card's own record opens
        }
        if (!self)
            co_return;
    }
    BookModel book = stored ? *stored : ArticleEditorContent::bookFromCard(card, json::formatIsoUtc(m_clock.nowUtcMicros()));
    // The file on this computer decides, not the stored flag.
    bool downloaded = false;
    if (m_services.checkBookDownloaded) {
        QCoro::Task<bool> checking = m_services.checkBookDownloaded(id);
        downloaded = co_await std::move(checking);
        if (!self)
            co_return;
    }
    // Written over both kinds of record, so a stored flag that no longer matches the file has no
    // effect.
    book.isDownloaded = downloaded;
    if (!mounted())
        co_return;
    const auto &open = downloaded ? m_ui.openReader : m_ui.openDownload;
    if (!open)
        co_return;
    QCoro::Task<> opening = open(std::move(book));
    co_await std::move(opening);
}

// Listeners are told only when the edit really started; a refused position leaves the view alone.
bool ArticleEditorState::startEditingSegment(qsizetype position)
{
    if (!m_inline.start(position))
        return false;
    emit changed();
    return true;
}

// Emits nothing itself, unlike cancelEditingSegment: when the inline editor reports a changed
// document, documentEdited emits the signal.
SegmentInlineEditing::SaveOutcome ArticleEditorState::saveEditingSegment()
{
    const SegmentInlineEditing::SaveOutcome outcome = m_inline.save();
    if (outcome == SegmentInlineEditing::SaveOutcome::EmptyText)
        notify(ArticleEditorTexts::emptySegmentText, MessageLength::Short);
    return outcome;
}

void ArticleEditorState::cancelEditingSegment()
{
    m_inline.cancel();
    emit changed();
}

void ArticleEditorState::toggleUnderlineSegment(qsizetype position)
{
    m_inline.toggleUnderline(position);
}

void ArticleEditorState::deleteSegment(qsizetype position)
{
    // The position comes from the list on show, which may have become shorter since, so it is
    // checked against the current one.
    if (position < 0 || position >= m_segments.size())
        return;
    m_inline.deleteSegment(position);
}

// Called back by the inline editor after a change. The document is now the source, so the segment
// list and the text are both rewritten from it.
void ArticleEditorState::documentEdited()
{
    if (!m_document)
        return;
    m_segments = m_document->segments();
    m_previewError.reset();
    // Silent, because a normal change would schedule refreshPreview, which would parse the
    // document's own output, replace the document and close an edit begun in the meantime.
    setJsonSilently(m_document->toContentJson());
    emit changed();
}

// The one way to the user's messages. It does nothing when the editor is no longer mounted or no
// message function was supplied, so callers need not check for that function.
void ArticleEditorState::notify(const QString &message, MessageLength length)
{
    if (mounted() && m_ui.notify)
        m_ui.notify(message, length);
}

void ArticleEditorState::log(const QString &message) const
{
    qDebug().noquote() << u"ArticleEditor: "_s + message;
}

// A missing service and a thrown error both come out as no token, so ensureSessionToken has a
// single case to handle.
QCoro::Task<std::optional<QString>> ArticleEditorState::askAuthToken()
{
    if (!m_services.getAuthToken)
        co_return std::nullopt;
    try {
        QCoro::Task<std::optional<QString>> asking = m_services.getAuthToken();
        std::optional<QString> token = co_await std::move(asking);
        co_return token;
    } catch (const std::exception &error) {
        log(u"_ensureSessionToken token read failed: "_s + failureText(error));
    }
    co_return std::nullopt;
}

// Gives a usable token or none. With promptLogin false it only asks for the current one; with true
// it may open the sign-in page and then asks once more. An empty token counts as none throughout.
QCoro::Task<std::optional<QString>> ArticleEditorState::ensureSessionToken(bool promptLogin)
{
    log(u"_ensureSessionToken start: promptLogin="_s + boolText(promptLogin));
    QPointer self = this;
    QCoro::Task<std::optional<QString>> asking = askAuthToken();
    std::optional<QString> token = co_await std::move(asking);
    if (!self)
        co_return std::nullopt;
    if (token && !token->isEmpty()) {
        // Compared before m_activeToken is overwritten, since afterwards the two would be equal in
        // each case and the log could not tell them apart.
        log(token == m_activeToken ? u"_ensureSessionToken using active token"_s
                                   : u"_ensureSessionToken refreshed active token"_s);
        m_activeToken = token;
        co_return token;
    }
    // While one sign-in is open, a second caller gets none at once instead of opening another
    // page.
    if (!promptLogin || m_loginRedirectInProgress) {
        log(u"_ensureSessionToken no token and prompt skipped"_s);
        co_return std::nullopt;
    }
    m_loginRedirectInProgress = true;
    log(u"_ensureSessionToken redirecting to login"_s);
    QCoro::Task<bool> redirecting = redirectToLogin();
    const bool signedIn = co_await std::move(redirecting);
    if (!self)
        co_return std::nullopt;
    // Cleared before the result is looked at, so a cancelled sign-in does not block the next one.
    m_loginRedirectInProgress = false;
    if (!signedIn) {
        log(u"_ensureSessionToken login canceled/failed"_s);
        co_return std::nullopt;
    }
    // redirectToLogin tells only whether the user signed in, so the token is asked for again by
    // the same route as at the start.
    QCoro::Task<std::optional<QString>> again = askAuthToken();
    token = co_await std::move(again);
    if (!self)
        co_return std::nullopt;
    if (token && !token->isEmpty()) {
        log(u"_ensureSessionToken token received after login"_s);
        m_activeToken = token;
        co_return token;
    }
    log(u"_ensureSessionToken login success but token missing"_s);
    co_return std::nullopt;
}

// Used before sending and uploading. Without a token it asks the user to sign in by a message and
// does not open the page, so the caller has only to stop.
QCoro::Task<std::optional<QString>> ArticleEditorState::requireSessionToken()
{
    log(u"_requireSessionToken start"_s);
    QPointer self = this;
    QCoro::Task<std::optional<QString>> ensuring = ensureSessionToken(false);
    std::optional<QString> token = co_await std::move(ensuring);
    if (!self)
        co_return std::nullopt;
    if (token && !token->isEmpty()) {
        log(u"_requireSessionToken success"_s);
        co_return token;
    }
    log(u"_requireSessionToken failed: empty token"_s);
    notify(ArticleEditorTexts::signInPlease, MessageLength::Short);
    co_return std::nullopt;
}

QCoro::Task<bool> ArticleEditorState::redirectToLogin()
{
    if (!mounted() || !m_ui.openSignIn)
        co_return false;
    log(u"_redirectToLogin start"_s);
    notify(ArticleEditorTexts::signInPlease, MessageLength::Short);
    QPointer self = this;
    QCoro::Task<std::optional<bool>> signing = m_ui.openSignIn();
    const std::optional<bool> result = co_await std::move(signing);
    if (!self || !mounted())
        co_return false;
    // Compares an optional with true, so a page closed without an answer and an answer of false
    // both count as not signed in.
    if (result != true) {
        log(u"_redirectToLogin result=false"_s);
        co_return false;
    }
    log(u"_redirectToLogin result=true"_s);
    if (m_services.readStoredToken) {
        QCoro::Task<std::optional<QString>> reading = m_services.readStoredToken();
        const std::optional<QString> stored = co_await std::move(reading);
        if (!self)
            co_return false;
        if (stored && !stored->isEmpty()) {
            log(u"_redirectToLogin token loaded from storage"_s);
            // Keeps the token the sign-in stored. Finding none does not make the sign-in fail
            // here; ensureSessionToken checks that with its own request.
            m_activeToken = stored;
        }
    }
    if (mounted())
        notify(ArticleEditorTexts::signedIn, MessageLength::Short);
    co_return true;
}

// Called after the service refuses the token. A refused send passes true, which deletes the stored
// sign-in and opens the sign-in page; a refused thumbnail upload passes false, which only drops
// the token in memory and shows a message.
QCoro::Task<> ArticleEditorState::handleAuthRequired(bool clearStoredSignIn)
{
    log(u"_handleAuthRequired"_s);
    m_activeToken.reset();
    QPointer self = this;
    if (clearStoredSignIn) {
        if (m_services.clearStoredSignIn) {
            QCoro::Task<> clearing = m_services.clearStoredSignIn();
            co_await std::move(clearing);
            if (!self)
                co_return;
        }
        log(u"_handleAuthRequired cleared stored token and refresh token"_s);
    } else {
        log(u"_handleAuthRequired kept stored auth for non-blocking action"_s);
    }
    notify(clearStoredSignIn ? ArticleEditorTexts::sessionEnded : ArticleEditorTexts::authorizationFailed,
        MessageLength::Standard);
    if (clearStoredSignIn) {
        // Runs after the stored tokens are deleted. ensureSessionToken asks for an existing token
        // first, so with the old one still stored it could return that and open no page.
        QCoro::Task<std::optional<QString>> signing = ensureSessionToken(true);
        co_await std::move(signing);
    }
}
