#pragma once

#include "app/controllers/reader/book_search_result.h"
#include "app/models/account/user_model.h"
#include "app/models/books/book_model.h"
#include "app/models/media/media_insert_result.h"
#include "app/models/segments/segment_model.h"
#include "app/services/reader/reader_editing_state.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/json/json.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class BookExportController;
class Clock;
class FileDialogs;
class KvStore;
class QWidget;

// Editing a book inside the reader, for editors and administrators: the inline editor with its edit marks, single
// and bulk deletion, replacing text in a search hit, replacing pictures, inserting media, the local save and the
// submit to the server. It fills the reader's editing interface; the administrators' exports join it as the
// second controller behind the same interface. The reader's segment list and segment maps stay the reader's: the
// controller changes them through the hooks the screen attaches.
class BookEditingController : public ReaderEditingState {
public:
    using TokenResolver = std::function<QCoro::Task<std::optional<QString>>()>;

    struct Dependencies {
        Clock &clock;
        FileDialogs &fileDialogs;
        // BookContentUploadService::uploadBookContent: book identifier, picture files, file name, document bytes.
        std::function<QCoro::Task<>(QString, QStringList, QString, QByteArray)> upload;
        // Where the unsent flag and the replaced pictures of each book are kept; null keeps them in memory only.
        std::shared_ptr<KvStore> store;
        std::optional<UserModel> user;
        // The signed-in user's access token, for the media dialog's uploads.
        TokenResolver accessToken {};
        // The administrators' exports; null: none.
        std::shared_ptr<BookExportController> exports {};
    };

    enum class MessageKind { Plain, Success, Warning, Error };

    struct ConfirmRequest {
        QString title;
        QString text;
        QString no;
        QString yes;
    };

    // What the controller reads and changes of the open reader and asks of its screen.
    struct Reader {
        std::function<BookModel()> book {};
        std::function<QList<Segment> &()> segments {};
        // The segment objects as loaded, position for position (the list may be shorter).
        std::function<std::vector<ordered_json> &()> segmentMaps {};
        // The document's root as loaded: a map holding "segments", or the bare list.
        std::function<const ordered_json &()> documentRoot {};
        // The book's content loaded. Until then, or when it could not be read and an error paragraph stands in
        // its place, nothing is edited, saved or sent. None: loaded.
        std::function<bool()> contentLoaded {};
        std::function<QString()> bookDirectory {};
        std::function<bool()> useZaze {};
        // After a change of the segments: the position index, the text length and an open search follow them.
        std::function<void()> segmentsChanged {};
        // Writes the document to the book's local file; reports its own failure.
        std::function<QCoro::Task<>()> saveSegmentsToFile {};
        // The search again with the query field's text, panels as they are.
        std::function<QCoro::Task<>()> searchAgain {};
        std::function<void(std::optional<int>)> setSearchHit {};
        // The segments at least partly inside the content's viewport, in list order.
        std::function<QList<int>()> visibleSegmentPositions {};
        std::function<bool()> shiftHeld {};
        std::function<void(QString text, MessageKind kind, std::optional<std::chrono::milliseconds> duration)>
            showMessage {};
        // Closed without a choice: false.
        std::function<QCoro::Task<bool>(ConfirmRequest)> confirm {};
        // Closed without a choice: cancel.
        std::function<QCoro::Task<WordExitAction>()> exitDialog {};
        std::function<QCoro::Task<std::optional<MediaInsertResult>>(TokenResolver)> mediaInsertDialog {};
        std::function<void()> focusEditor {};
        std::function<void()> changed {};
        // The window a file dialog belongs to.
        std::function<QWidget *()> context {};
    };

    explicit BookEditingController(Dependencies dependencies);
    ~BookEditingController() override;
    BookEditingController(const BookEditingController &) = delete;
    BookEditingController &operator=(const BookEditingController &) = delete;

    // Takes the open reader and the book's kept unsent flag and replaced pictures.
    void attach(Reader reader);
    // The screen is gone: waits that end later change nothing and show nothing.
    void detach();
    void setUser(std::optional<UserModel> user);
    BookExportController *exports() const { return m_deps.exports.get(); }

    // Rights: an editor's or an administrator's, over a book whose content loaded.
    bool canEdit() const override;
    bool hasEditRights() const;
    bool isAdmin() const override;
    void dropUser() override { setUser(std::nullopt); }

    bool isSubmitting() const override { return m_isSubmittingChanges; }
    bool hasPendingChanges() const override { return m_hasUnsubmittedChanges; }
    bool hasUnsavedDraft() const override;
    bool isExportingOrCapturing() const override;
    bool isBulkDeleteMode() const override { return m_isBulkDeleteMode; }
    bool isEditingInline() const override { return m_editingSegmentIndex.has_value(); }
    void markChangesPending() override;

    // The inline editor.
    std::optional<int> editingPosition() const override { return m_editingSegmentIndex; }
    QString editingDraft() const override { return m_editingText.value_or(QString()); }
    void setEditingDraft(QString text) override;
    void startEditingSegment(int position) override;
    QCoro::Task<> saveEditingSegment() override;
    void cancelEditingSegment() override;
    // Records `text` as the segment's edited text with the editor and the local time.
    void applyEditedTextToSegment(int position, const QString &text);
    QCoro::Task<WordExitAction> showExitSaveDialog() override;
    QCoro::Task<> deleteSegment(int position) override;

    // Bulk deletion.
    void enterBulkDeleteMode() override;
    void exitBulkDeleteMode();
    void toggleBulkSelection(int position, bool selected) override;
    bool isBulkSelected(int position) const override { return m_bulkSelectedIndices.contains(position); }
    const QSet<int> &bulkSelection() const { return m_bulkSelectedIndices; }
    std::optional<int> bulkSelectionAnchor() const { return m_bulkSelectionAnchor; }
    QCoro::Task<> confirmBulkDelete();
    static constexpr int kBulkPreselectLimit = 50;

    // Replacing in one search hit.
    const QString &replaceText() const { return m_replaceText; }
    void setReplaceText(QString text);
    QCoro::Task<> replaceSearchResult(BookSearchResult hit);

    // Pictures and media.
    std::optional<int> imageEditPosition() const override { return m_imageEditSegmentIndex; }
    void toggleImageEditMode(int position) override;
    QCoro::Task<> replaceImageForSegment(int position) override;
    bool registerTapForMediaDialog() override;
    void resetMediaTapCounter() override;
    void openMediaInsertDialog() override;
    QCoro::Task<> openMediaInsertDialogAsync();
    bool isMediaInsertDialogOpen() const { return m_isMediaInsertDialogOpen; }
    QCoro::Task<> insertMediaSegment(MediaInsertResult result);
    static constexpr std::chrono::milliseconds kMediaTapWindow {750};
    // Thumbnail: the smallest index minus 1 (0 without indexes); otherwise the largest plus 1 (the count without).
    static qint64 resolveNextSegmentIndex(const std::vector<ordered_json> &maps, qsizetype segmentCount);
    static qint64 resolveFrontThumbnailIndex(const std::vector<ordered_json> &maps);

    // Submitting.
    QCoro::Task<> submitChanges() override;
    QByteArray buildSegmentsJsonBytes() const;
    QString segmentsUploadFileName() const;
    const QStringList &changedImagePaths() const { return m_changedImagePaths; }

    quint64 viewGeneration() const override { return m_viewGeneration; }
    static QString pendingKey(const QString &bookId) { return QStringLiteral("book_edit_pending_") + bookId; }
    static QString imagesKey(const QString &bookId) { return QStringLiteral("book_edit_images_") + bookId; }

private:
    bool attached() const { return m_reader.segments && m_reader.segmentMaps; }
    QList<Segment> &segments() const { return m_reader.segments(); }
    std::vector<ordered_json> &segmentMaps() const { return m_reader.segmentMaps(); }
    bool validPosition(int position) const;
    // The loaded document can be written back: a list, or a map holding the list, and one object per segment.
    bool documentWritable() const;
    QString editorIdentity() const;
    QString nowIso() const;
    void closeEditor();
    void setBulkDeleteMode(bool on);
    void setUnsubmitted(bool pending);
    void rememberChangedImages();
    void message(const QString &text, MessageKind kind, std::optional<std::chrono::milliseconds> duration) const;
    void changed();
    void afterSegmentsChanged();
    QCoro::Task<> save();
    // Copies the chosen file over the picture's local file; the failure's text, none on success.
    static std::optional<QString> copyPicture(const QString &from, const QString &to);
    static std::optional<qint64> indexOf(const ordered_json &map);

    Dependencies m_deps;
    Reader m_reader;
    std::shared_ptr<bool> m_alive;

    std::optional<int> m_editingSegmentIndex;
    std::optional<QString> m_editingText;
    ClockTimer m_focusTimer;
    ClockTimer m_preselectTimer;
    std::optional<int> m_imageEditSegmentIndex;
    bool m_isBulkDeleteMode = false;
    QSet<int> m_bulkSelectedIndices;
    std::optional<int> m_bulkSelectionAnchor;
    bool m_hasUnsubmittedChanges = false;
    bool m_isSubmittingChanges = false;
    // Grows with every edit, so that an upload's success clears the flag only when nothing changed meanwhile.
    quint64 m_editGeneration = 0;
    QStringList m_changedImagePaths;
    int m_mediaTapCount = 0;
    std::optional<qint64> m_lastMediaTapAt;
    bool m_isMediaInsertDialogOpen = false;
    QString m_replaceText;
    quint64 m_viewGeneration = 0;
};
