#pragma once

#include "app/controllers/articles/segment_inline_editing.h"
#include "app/models/articles/article_model.h"
#include "app/models/books/book_card_data.h"
#include "app/models/books/book_model.h"
#include "app/models/segments/editable_segments_document.h"
#include "app/models/segments/segment_model.h"
#include "app/utils/async/clock_timer.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;

// The state of the article editor: the title, thumbnail and content texts, the editable preview built from the
// content, the access token the upload and the submission need, submission, thumbnail upload and book cards.
// Widget-free: dialogs, pages and messages go through the screen's hooks, so tests drive it without pixels.
// Every write the editor makes to the content refreshes the preview at once; only outside writes wait for the
// debounce.
class ArticleEditorState : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds kPreviewDebounce {300};
    static inline const QString kEditorIdentity = QStringLiteral("article_editor");

    // Short: 4 s; Standard: the snack bar's own duration (messages that carry an error's text).
    enum class MessageLength { Short, Standard };
    enum class Preview { NoContent, ParseError, NoSegments, Segments };

    // The back end, the token store and the library; each call returns a task that keeps what it needs.
    struct Services {
        std::function<QCoro::Task<std::optional<QString>>()> getAuthToken;
        std::function<QCoro::Task<std::optional<QString>>()> readStoredToken;
        // Deletes the stored access and refresh tokens.
        std::function<QCoro::Task<>()> clearStoredSignIn;
        std::function<QCoro::Task<std::optional<ArticleModel>>(
            QString title, QString contentJson, QString thumbnailUrl, QString token)>
            createArticle;
        std::function<QCoro::Task<std::optional<QString>>(QByteArray bytes, QString fileName, QString token)>
            uploadImage;
        std::function<QCoro::Task<QList<BookModel>>()> getBooks;
        std::function<QCoro::Task<std::optional<BookModel>>(QString bookId)> getStoredBook;
        std::function<QCoro::Task<bool>(QString bookId)> checkBookDownloaded;
        // The whole file, empty when it cannot be read.
        std::function<QCoro::Task<QByteArray>(QString path)> readFile;
        QString primaryBaseUrl;
        // Releases what the services own (the upload client).
        std::function<void()> dispose;
    };

    // What the screen shows and opens for the state.
    struct Ui {
        std::function<void(QString message, MessageLength length)> notify;
        // True after a sign-in.
        std::function<QCoro::Task<std::optional<bool>>()> openSignIn;
        // The content dialog prefilled with the text; none when it was cancelled.
        std::function<QCoro::Task<std::optional<QString>>(QString current)> askContent;
        std::function<QString()> clipboardText;
        // One image file's path; none when cancelled.
        std::function<QCoro::Task<std::optional<QString>>()> pickImageFile;
        // The framed part as JPEG; none when cancelled.
        std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray image)> cropThumbnail;
        std::function<QCoro::Task<std::optional<BookModel>>(QList<BookModel> books)> pickBook;
        std::function<QCoro::Task<>(BookModel book)> openReader;
        std::function<QCoro::Task<>(BookModel book)> openDownload;
    };

    ArticleEditorState(Clock &clock, Services services, Ui ui, QObject *parent = nullptr);
    ~ArticleEditorState() override;

    // The silent token check on open; never opens the sign-in page.
    QCoro::Task<> start();
    // Cancels the pending refresh and releases the services; later results are dropped.
    void dispose();
    bool isDisposed() const { return m_disposed; }

    const QString &title() const { return m_title; }
    void setTitle(QString title) { m_title = std::move(title); }
    const QString &thumbnailUrl() const { return m_thumbnailUrl; }
    // The field's text; the preview address follows it.
    void setThumbnailUrl(QString url);
    // The resolved preview address, empty for none.
    const QString &thumbnailPreviewUrl() const { return m_thumbnailPreviewUrl; }
    // The address the preview picture is loaded from.
    QString thumbnailImageUrl() const;
    const QString &contentText() const { return m_json; }
    // An outside change of the content: the preview follows after the debounce.
    void setContentText(QString text);

    Preview preview() const;
    const QList<Segment> &segments() const { return m_segments; }
    const std::optional<QString> &previewError() const { return m_previewError; }
    const EditableSegmentsDocument *document() const { return m_document ? &*m_document : nullptr; }
    bool isSending() const { return m_isSending; }
    // A title, a picture address or content typed and not sent yet.
    bool holdsForm() const;
    bool isUploadingThumbnail() const { return m_isUploadingThumbnail; }
    bool isPreviewRefreshPending() const { return m_previewDebounce.isActive(); }

    void refreshPreview();
    QCoro::Task<> openContentInputDialog();
    void pasteFromClipboard();
    // Moves a title found in the content into an empty title field; the content without it.
    QString extractTitleAndRemove(const QString &text);

    QCoro::Task<> submitArticle();
    QCoro::Task<> pickThumbnail();
    QCoro::Task<> uploadThumbnailBytes(QByteArray bytes, QString fileName);

    QCoro::Task<> addBookCardSegment();
    bool insertBookCardIntoJson(const BookModel &book);
    QCoro::Task<> openBookFromCard(BookCardData card);

    // The inline editor of the preview list.
    SegmentInlineEditing &inlineEditing() { return m_inline; }
    bool startEditingSegment(qsizetype position);
    SegmentInlineEditing::SaveOutcome saveEditingSegment();
    void cancelEditingSegment();
    void toggleUnderlineSegment(qsizetype position);
    // Deletes without asking: the screen confirms first.
    void deleteSegment(qsizetype position);

signals:
    // Anything shown changed.
    void changed();
    // The editor itself wrote the title or the thumbnail URL field.
    void fieldsChanged();

private:
    bool mounted() const { return !m_disposed; }
    void setJsonSilently(QString text);
    void onJsonChanged();
    void documentEdited();
    void resetEditorAfterSubmit();
    void notify(const QString &message, MessageLength length);
    void log(const QString &message) const;

    QCoro::Task<std::optional<QString>> ensureSessionToken(bool promptLogin);
    QCoro::Task<std::optional<QString>> requireSessionToken();
    QCoro::Task<bool> redirectToLogin();
    QCoro::Task<> handleAuthRequired(bool clearStoredSignIn);
    QCoro::Task<std::optional<QString>> askAuthToken();

    Clock &m_clock;
    Services m_services;
    Ui m_ui;
    QString m_title;
    QString m_thumbnailUrl;
    QString m_json;
    ClockTimer m_previewDebounce;
    std::optional<EditableSegmentsDocument> m_document;
    QList<Segment> m_segments;
    std::optional<QString> m_previewError;
    SegmentInlineEditing m_inline;
    bool m_isUploadingThumbnail = false;
    bool m_isSending = false;
    bool m_suppressJsonListener = false;
    QString m_thumbnailPreviewUrl;
    std::optional<QString> m_activeToken;
    bool m_authCheckedOnOpen = false;
    bool m_loginRedirectInProgress = false;
    bool m_disposed = false;
};
