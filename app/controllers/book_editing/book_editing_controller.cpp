/*
 * Lets an editor change a book's segments inside the reader, singly, by bulk deletion or by
 * replacing text in a search hit, and then upload the result. Segments and their raw JSON maps are
 * parallel lists, so an edit or deletion is applied to both at the same position. Each such change
 * marks the book unsubmitted, notifies the reader and then awaits the save to file; submitChanges
 * later encodes the maps and sends them with the changed pictures. Code that uses the controller
 * after a wait first checks a copied m_alive flag, which detach and the destructor turn false.
 */
#include "app/controllers/book_editing/book_editing_controller.h"

#include "app/controllers/articles/segment_inline_editing.h"
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/models/book_editing/book_edit_texts.h"
#include "app/services/books/book_content_upload_exception.h"
#include "app/services/books/book_content_upload_texts.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/reader/reader_segment_text.h"
#include "app/services/reader/reader_segments_file.h"
#include "app/storage/kv_store.h"
#include "app/utils/async/clock.h"
#include "app/utils/files/path_inside.h"

#include <QDebug>
#include <QFileInfo>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Stores a value without waiting: the store reports its own failures, the flag in memory holds meanwhile.
QCoro::Task<> storeFlag(std::shared_ptr<KvStore> store, QString key, bool value)
{
    // False is stored as a missing key, which attach reads back as false. The parameters are taken
    // by value so that they live in the coroutine's frame and outlast the caller.
    if (value) {
        QCoro::Task<bool> writing = store->setBool(key, true);
        co_await std::move(writing);
    } else {
        QCoro::Task<bool> removing = store->remove(key);
        co_await std::move(removing);
    }
}

QCoro::Task<> storeList(std::shared_ptr<KvStore> store, QString key, QStringList value)
{
    // An empty list is likewise stored as a missing key, and attach reads that as an empty list.
    if (value.isEmpty()) {
        QCoro::Task<bool> removing = store->remove(key);
        co_await std::move(removing);
    } else {
        QCoro::Task<bool> writing = store->setStringList(key, value);
        co_await std::move(writing);
    }
}

} // namespace

// m_alive points to a shared bool that can outlive the controller. Waiting code copies the pointer
// and can therefore test it after the controller is gone.
BookEditingController::BookEditingController(Dependencies dependencies)
    : m_deps(std::move(dependencies))
    , m_alive(std::make_shared<bool>(true))
{
}

BookEditingController::~BookEditingController()
{
    *m_alive = false;
}

void BookEditingController::attach(Reader reader)
{
    m_reader = std::move(reader);
    if (!m_deps.store || !m_reader.book)
        return;
    const QString bookId = m_reader.book().id;
    // Brings back the unsent state of an earlier opening, so changes made then can still be
    // submitted now.
    m_hasUnsubmittedChanges = m_deps.store->getBool(pendingKey(bookId)).value_or(false);
    m_changedImagePaths = m_deps.store->getStringList(imagesKey(bookId)).value_or(QStringList());
}

void BookEditingController::detach()
{
    *m_alive = false;
    // Work started before the detach keeps the old flag and sees false. Setting that same flag
    // back to true on a later attach would revive it, so a new one is made.
    m_alive = std::make_shared<bool>(true);
    m_focusTimer.cancel();
    m_preselectTimer.cancel();
    m_reader = {};
}

void BookEditingController::setUser(std::optional<UserModel> user)
{
    m_deps.user = std::move(user);
    // The export controller keeps its own copy of the user, so it has to be told of each change.
    if (m_deps.exports)
        m_deps.exports->setUser(m_deps.user);
    changed();
}

bool BookEditingController::hasEditRights() const
{
    return m_deps.user && (m_deps.user->isAdmin() || m_deps.user->isEditor());
}

bool BookEditingController::canEdit() const
{
    // A reader that supplies no contentLoaded function counts as loaded.
    return hasEditRights() && (!m_reader.contentLoaded || m_reader.contentLoaded());
}

bool BookEditingController::isAdmin() const
{
    return m_deps.user && m_deps.user->isAdmin();
}

bool BookEditingController::isExportingOrCapturing() const
{
    return m_deps.exports && m_deps.exports->isExportingOrCapturing();
}

bool BookEditingController::validPosition(int position) const
{
    // attached() is tested before segments() is asked for, so the order of these conditions
    // matters.
    return attached() && position >= 0 && position < segments().size();
}

bool BookEditingController::documentWritable() const
{
    if (!attached() || !m_reader.documentRoot)
        return false;
    const ordered_json &root = m_reader.documentRoot();
    // Two document shapes are accepted: a bare array, or an object with a "segments" array. The
    // map count must also equal the segment count; with 120 segments and 119 maps, positions would
    // no longer pair up and the encoded document could differ from what is on screen.
    const bool shaped
        = root.is_array() || (root.is_object() && root.contains("segments") && root["segments"].is_array());
    return shaped && segmentMaps().size() == size_t(segments().size());
}

QString BookEditingController::editorIdentity() const
{
    return SegmentInlineEditing::readerIdentity(m_deps.user);
}

QString BookEditingController::nowIso() const
{
    return json::formatIsoLocal(m_deps.clock.nowUtcMicros());
}

void BookEditingController::message(
    const QString &text, MessageKind kind, std::optional<std::chrono::milliseconds> duration) const
{
    if (m_reader.showMessage)
        m_reader.showMessage(text, kind, duration);
}

void BookEditingController::changed()
{
    // Raised before the callback, so a reader that looks at the number from inside changed()
    // already gets the new one.
    ++m_viewGeneration;
    if (m_reader.changed)
        m_reader.changed();
}

void BookEditingController::afterSegmentsChanged()
{
    if (m_reader.segmentsChanged)
        m_reader.segmentsChanged();
    changed();
}

QCoro::Task<> BookEditingController::save()
{
    if (!m_reader.saveSegmentsToFile)
        co_return;
    QCoro::Task<> saving = m_reader.saveSegmentsToFile();
    co_await std::move(saving);
}

void BookEditingController::setUnsubmitted(bool pending)
{
    // Only a new edit raises the generation. submitChanges compares it to learn whether something
    // was edited during the upload, so clearing the mark must leave it alone.
    if (pending)
        ++m_editGeneration;
    m_hasUnsubmittedChanges = pending;
    // Kept for the next opening only where it means something: a reader's underline sends nothing.
    if (m_deps.store && m_reader.book && canEdit())
        GlobalErrorHandler::startGuarded(storeFlag(m_deps.store, pendingKey(m_reader.book().id), pending));
}

void BookEditingController::rememberChangedImages()
{
    if (m_deps.store && m_reader.book)
        GlobalErrorHandler::startGuarded(storeList(m_deps.store, imagesKey(m_reader.book().id), m_changedImagePaths));
}

void BookEditingController::markChangesPending()
{
    setUnsubmitted(true);
    changed();
}

void BookEditingController::closeEditor()
{
    // The position and the draft are reset together, as the other methods expect both or neither.
    // This does not notify the reader; the caller has to do that once its own changes are
    // complete.
    m_editingSegmentIndex.reset();
    m_editingText.reset();
    m_focusTimer.cancel();
}

// The inline editor.

void BookEditingController::setEditingDraft(QString text)
{
    // Text that arrives after the editor has closed is dropped, so it cannot become the draft of a
    // segment opened later.
    if (m_editingSegmentIndex)
        m_editingText = std::move(text);
}

void BookEditingController::startEditingSegment(int position)
{
    if (!canEdit() || !validPosition(position))
        return;
    const Segment &segment = segments()[position];
    // Images, tables and dividers have no plain text that this editor could replace.
    if (segment.isImage() || segment.baseType() == u"table"_s || segment.isDivider())
        return;
    // Only one of the two editors is open at a time, so the image editor closes here.
    m_imageEditSegmentIndex.reset();
    m_editingSegmentIndex = position;
    m_editingText = ReaderSegmentText::plainText(segment);
    changed();
    std::shared_ptr<bool> alive = m_alive;
    // Focus is requested 50 ms after changed(), which leaves the reader time to build the editor
    // field. The callback checks that editing is still on, because the field may have closed by
    // then.
    m_focusTimer = m_deps.clock.singleShot(std::chrono::milliseconds(50), [this, alive] {
        if (*alive && m_editingSegmentIndex && m_reader.focusEditor)
            m_reader.focusEditor();
    });
}

bool BookEditingController::hasUnsavedDraft() const
{
    if (!canEdit() || !m_editingSegmentIndex || !m_editingText || !validPosition(*m_editingSegmentIndex))
        return false;
    // Both sides are trimmed, so a draft that differs only in outer spaces is not unsaved work: "
    // Abc " equals "Abc".
    return m_editingText->trimmed() != ReaderSegmentText::plainText(segments()[*m_editingSegmentIndex]).trimmed();
}

void BookEditingController::applyEditedTextToSegment(int position, const QString &text)
{
    if (!validPosition(position))
        return;
    // The editor and the time are read once, so the segment and its JSON map carry identical
    // values.
    const QString by = editorIdentity();
    const QString at = nowIso();
    QList<Segment> &list = segments();
    list[position] = list[position].copyWith({.editedText = text, .editedBy = by, .editedAt = at});
    std::vector<ordered_json> &maps = segmentMaps();
    // The upload is encoded from the maps, not from the segments, so an edit missing here would
    // show on screen but never be sent. The test covers a map list that is too short or an entry
    // that is not an object.
    if (position < int(maps.size()) && maps[position].is_object()) {
        maps[position]["edited_text"] = text.toStdString();
        maps[position]["edited_by"] = by.toStdString();
        maps[position]["edited_at"] = at.toStdString();
    }
}

QCoro::Task<> BookEditingController::saveEditingSegment()
{
    if (!m_editingSegmentIndex || !m_editingText || !validPosition(*m_editingSegmentIndex))
        co_return;
    const QString text = m_editingText->trimmed();
    // Empty text is refused and the editor stays open with its draft; removing a segment is the
    // job of deleteSegment.
    if (text.isEmpty()) {
        message(BookEditTexts::emptyText, MessageKind::Warning, std::chrono::seconds(2));
        co_return;
    }
    const int position = *m_editingSegmentIndex;
    // Read before the edit is applied, as it decides on the message at the end. Unchanged text is
    // still saved and marked unsubmitted, but no success message follows.
    const QString before = ReaderSegmentText::plainText(segments()[position]);
    applyEditedTextToSegment(position, text);
    // Closed before the wait below, so a second call during the save finds no open editor and
    // returns at once.
    closeEditor();
    setUnsubmitted(true);
    afterSegmentsChanged();
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> saving = save();
    co_await std::move(saving);
    if (*alive && text != before)
        message(BookEditTexts::segmentUpdated, MessageKind::Success, std::chrono::seconds(2));
}

void BookEditingController::cancelEditingSegment()
{
    closeEditor();
    changed();
}

QCoro::Task<WordExitAction> BookEditingController::showExitSaveDialog()
{
    // With no dialog to ask through, the answer counts as Cancel.
    if (!m_reader.exitDialog)
        co_return WordExitAction::Cancel;
    QCoro::Task<WordExitAction> asking = m_reader.exitDialog();
    const WordExitAction action = co_await std::move(asking);
    co_return action;
}

QCoro::Task<> BookEditingController::deleteSegment(int position)
{
    if (!canEdit() || !validPosition(position) || !m_reader.confirm)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asking = m_reader.confirm(
        {BookEditTexts::deleteTitle, BookEditTexts::deleteText, BookEditTexts::no, BookEditTexts::deleteAction});
    const bool yes = co_await std::move(asking);
    // The list can change while the question is open, so the position is checked again before it
    // is used.
    if (!yes || !*alive || !validPosition(position))
        co_return;
    segments().removeAt(position);
    // The map at the same position goes too; otherwise every later segment would be paired with
    // its neighbour's map.
    std::vector<ordered_json> &maps = segmentMaps();
    if (position < int(maps.size()))
        maps.erase(maps.begin() + position);
    // Positions after the deleted one move down by one. With segment 5 in the editor, deleting 3
    // leaves the editor on 4, deleting 5 closes it, and deleting 8 changes nothing.
    if (m_editingSegmentIndex == position)
        closeEditor();
    else if (m_editingSegmentIndex && *m_editingSegmentIndex > position)
        --*m_editingSegmentIndex;
    if (m_imageEditSegmentIndex == position)
        m_imageEditSegmentIndex.reset();
    else if (m_imageEditSegmentIndex && *m_imageEditSegmentIndex > position)
        --*m_imageEditSegmentIndex;
    setUnsubmitted(true);
    afterSegmentsChanged();
    QCoro::Task<> saving = save();
    co_await std::move(saving);
}

// Bulk deletion.

void BookEditingController::setBulkDeleteMode(bool on)
{
    m_isBulkDeleteMode = on;
    // The export controller mirrors this mode, so it should be switched here and not by writing
    // the member directly.
    if (m_deps.exports)
        m_deps.exports->setBulkDeleteMode(on);
}

void BookEditingController::enterBulkDeleteMode()
{
    if (!canEdit() || !attached() || segments().isEmpty())
        return;
    // Starts with nothing selected and both editors closed; the selection is filled in by the
    // timer below.
    setBulkDeleteMode(true);
    m_bulkSelectedIndices.clear();
    m_bulkSelectionAnchor.reset();
    closeEditor();
    m_imageEditSegmentIndex.reset();
    changed();
    // After the next frame is laid out: the segments on screen then.
    std::shared_ptr<bool> alive = m_alive;
    m_preselectTimer = m_deps.clock.singleShot(std::chrono::milliseconds(0), [this, alive] {
        // The mode may have been left before the timer fired, and a selection made then would
        // linger unseen.
        if (!*alive || !m_isBulkDeleteMode || !m_reader.visibleSegmentPositions)
            return;
        const QList<int> visible = m_reader.visibleSegmentPositions();
        m_bulkSelectedIndices.clear();
        // Takes the visible positions in the order given and stops at kBulkPreselectLimit, so a
        // dense screen does not select everything on it.
        for (qsizetype i = 0; i < visible.size() && i < kBulkPreselectLimit; ++i)
            m_bulkSelectedIndices.insert(visible[i]);
        changed();
    });
}

void BookEditingController::exitBulkDeleteMode()
{
    setBulkDeleteMode(false);
    m_bulkSelectedIndices.clear();
    m_bulkSelectionAnchor.reset();
    m_preselectTimer.cancel();
    changed();
}

void BookEditingController::toggleBulkSelection(int position, bool selected)
{
    if (!m_isBulkDeleteMode)
        return;
    const bool shift = m_reader.shiftHeld && m_reader.shiftHeld();
    // With Shift held and an anchor set, the click covers the whole range in either direction:
    // anchor 4 and a click on 9, or anchor 9 and a click on 4, both give 4..9. Without either one
    // the range is the clicked position alone. Every position in it takes the clicked one's new
    // state, so Shift can also clear a range.
    const int from = shift && m_bulkSelectionAnchor ? std::min(*m_bulkSelectionAnchor, position) : position;
    const int to = shift && m_bulkSelectionAnchor ? std::max(*m_bulkSelectionAnchor, position) : position;
    for (int at = from; at <= to; ++at) {
        if (selected)
            m_bulkSelectedIndices.insert(at);
        else
            m_bulkSelectedIndices.remove(at);
    }
    // The anchor follows each click, so the next Shift range starts from here and not from the
    // first click.
    m_bulkSelectionAnchor = position;
    changed();
}

QCoro::Task<> BookEditingController::confirmBulkDelete()
{
    if (!m_isBulkDeleteMode || !attached())
        co_return;
    if (m_bulkSelectedIndices.isEmpty()) {
        message(BookEditTexts::bulkNothingSelected, MessageKind::Plain, std::chrono::seconds(2));
        co_return;
    }
    if (!m_reader.confirm)
        co_return;
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<bool> asking
        = m_reader.confirm({BookEditTexts::bulkTitle, BookEditTexts::bulkConfirmText(int(m_bulkSelectedIndices.size())),
            BookEditTexts::no, BookEditTexts::deleteAction});
    const bool yes = co_await std::move(asking);
    // The mode is checked again because it may have been left while the question was open, which
    // also cleared the selection.
    if (!yes || !*alive || !m_isBulkDeleteMode)
        co_return;
    QList<int> positions(m_bulkSelectedIndices.cbegin(), m_bulkSelectedIndices.cend());
    // A QSet has no order, and removal must run from the highest position down. With 2, 5 and 7,
    // removing 7 first leaves 5 and 2 where they were; starting with 2 would make position 5 name
    // the former segment 6.
    std::sort(positions.begin(), positions.end(), std::greater<int>());
    QList<Segment> &list = segments();
    std::vector<ordered_json> &maps = segmentMaps();
    for (const int position : positions) {
        // Selected positions are not checked when they are added, so those outside the list are
        // skipped here.
        if (position < 0 || position >= list.size())
            continue;
        list.removeAt(position);
        if (position < int(maps.size()))
            maps.erase(maps.begin() + position);
    }
    // Several positions may have shifted by different amounts, so both editors are closed instead
    // of being moved as deleteSegment does.
    closeEditor();
    m_imageEditSegmentIndex.reset();
    setBulkDeleteMode(false);
    m_bulkSelectedIndices.clear();
    setUnsubmitted(true);
    afterSegmentsChanged();
    QCoro::Task<> saving = save();
    co_await std::move(saving);
}

// Replacing in one search hit.

void BookEditingController::setReplaceText(QString text)
{
    m_replaceText = std::move(text);
}

QCoro::Task<> BookEditingController::replaceSearchResult(BookSearchResult hit)
{
    if (!canEdit())
        co_return;
    const QString query = hit.query.trimmed();
    const QString replacement = m_replaceText;
    // An empty query would match at every position without moving forward, and the loop below
    // would not end.
    if (query.isEmpty()) {
        message(BookEditTexts::replaceNeedsQuery, MessageKind::Error, std::nullopt);
        co_return;
    }
    // A literal, case-blind match: the query and the replacement carry no pattern syntax.
    const QString &plain = hit.plainText;
    QString result;
    qsizetype from = 0;
    qsizetype found = plain.indexOf(query, 0, Qt::CaseInsensitive);
    if (found < 0) {
        // The search can match the displayed text while plainText lacks the query, and that case
        // gets its own message.
        const bool zaze = m_reader.useZaze && m_reader.useZaze();
        message(
            zaze && hit.matchedInDisplayText ? BookEditTexts::replaceSearchInCyrillic : BookEditTexts::replaceNotFound,
            MessageKind::Error, std::nullopt);
        co_return;
    }
    // Copies the text between matches and puts the replacement in place of each match: "Abc abc"
    // with query "ABC" and replacement "x" becomes "x x". The search resumes after the match in
    // the original text, so a replacement that contains the query is not replaced again.
    while (found >= 0) {
        result += QStringView(plain).mid(from, found - from);
        result += replacement;
        from = found + query.size();
        found = plain.indexOf(query, from, Qt::CaseInsensitive);
    }
    result += QStringView(plain).mid(from);
    const int position = hit.segmentPosition;
    // Nothing is marked or saved when the text comes out the same. The position is checked because
    // the hit may be older than the current segment list.
    if (result == plain || !validPosition(position))
        co_return;
    if (m_editingSegmentIndex == position)
        closeEditor(); // the editor's own text is dropped
    applyEditedTextToSegment(position, result);
    setUnsubmitted(true);
    if (m_reader.setSearchHit)
        m_reader.setSearchHit(position);
    afterSegmentsChanged();
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> saving = save();
    co_await std::move(saving);
    // detach empties m_reader, so its callbacks must not be looked up until the flag has been
    // checked.
    if (!*alive)
        co_return;
    // The hits found earlier still hold the old text, so the search runs again before success is
    // announced.
    if (m_reader.searchAgain) {
        QCoro::Task<> searching = m_reader.searchAgain();
        co_await std::move(searching);
    }
    if (*alive)
        message(BookEditTexts::replaced, MessageKind::Success, std::chrono::seconds(2));
}

// Submitting.

QByteArray BookEditingController::buildSegmentsJsonBytes() const
{
    // Empty bytes mean that there is no document fit to send.
    return documentWritable() ? ReaderSegmentsFile::encode(m_reader.documentRoot(), segmentMaps()) : QByteArray();
}

QString BookEditingController::segmentsUploadFileName() const
{
    const QString path = m_reader.book ? m_reader.book().bookSegmentsPath.value_or(QString()).trimmed() : QString();
    // Keeps what follows the last slash: "a/b/part.json" gives "part.json". A path that ends in a
    // slash leaves an empty name and falls back to the default, as does a missing path.
    const QString name = path.isEmpty() ? QString() : path.section(u'/', -1);
    return name.isEmpty() ? u"book_segments.json"_s : name;
}

QCoro::Task<> BookEditingController::submitChanges()
{
    // Without a document to send, the server's copy of the book stays as it is.
    if (m_isSubmittingChanges || !m_hasUnsubmittedChanges || !canEdit() || !documentWritable() || !m_deps.upload)
        co_return;
    // Set before the first wait, so a second call during the upload returns at once.
    m_isSubmittingChanges = true;
    changed();
    // The document is encoded once, before the wait. No wait lies between this and the reading of
    // m_editGeneration below, so that number describes exactly these bytes.
    const QByteArray bytes = buildSegmentsJsonBytes();
    // Only the book's own pictures go: the stored list is read back from the device and names paths.
    const QString imagesFolder = (m_reader.bookDirectory ? m_reader.bookDirectory() : QString()) + u"/images"_s;
    QStringList images;
    for (const QString &path : std::as_const(m_changedImagePaths)) {
        if (isPathInside(path, imagesFolder))
            images.append(path);
    }
    const QString bookId = m_reader.book().id;
    const quint64 generation = m_editGeneration;
    std::shared_ptr<bool> alive = m_alive;
    // Both handlers only record a text, so success and failure meet below, where the submitting
    // flag is cleared.
    std::optional<QString> failure;
    try {
        QCoro::Task<> uploading = m_deps.upload(bookId, images, segmentsUploadFileName(), bytes);
        co_await std::move(uploading);
    } catch (const BookContentUploadException &refused) {
        failure = refused.message(); // the server's refusal, told in Kazakh by the upload service
    } catch (const std::exception &error) {
        // A transport failure's own text is English and may name the host: the reader gets a sentence of ours.
        qDebug().noquote() << "Book editing: the submit failed:" << error.what();
        failure = BookContentUploadTexts::couldNotSend;
    }
    if (!*alive)
        co_return;
    m_isSubmittingChanges = false;
    // On failure the unsubmitted mark and the picture list stay as they are, so the same changes
    // can be submitted again.
    if (failure) {
        message(BookEditTexts::submitFailedPrefix + *failure, MessageKind::Error, std::nullopt);
    } else {
        // An edit made while the upload ran was not in it: the book stays unsent, its pictures kept for the next.
        if (generation == m_editGeneration) {
            // Clears the mark in memory and in the store, then does the same for the pictures, so
            // the next opening does not offer changes that were already sent.
            setUnsubmitted(false);
            m_changedImagePaths.clear();
            rememberChangedImages();
        }
        message(BookEditTexts::submitted, MessageKind::Success, std::chrono::seconds(2));
    }
    changed();
}
