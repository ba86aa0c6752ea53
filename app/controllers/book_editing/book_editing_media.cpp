// BookEditingController: replacing a picture, the editors' triple tap and inserting media.
#include "app/controllers/book_editing/book_editing_controller.h"
#include "app/models/book_editing/book_edit_texts.h"
#include "app/platform/files/file_dialogs.h"
#include "app/services/downloads/image_downloader.h"
#include "app/services/error_reporting/global_error_handler.h"
#include "app/services/images/picture_source_loader.h"
#include "app/utils/async/clock.h"
#include "app/utils/files/atomic_file.h"
#include "engine/thread_hand_off.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// Swaps a segment's picture file, counts the taps that open the media dialog, and inserts the
// dialog's result as a new segment. Both kinds of change edit the segment list and the JSON maps
// at matching positions, then mark the book unsent, call afterSegmentsChanged and await save, in
// that order. The waiting steps are coroutines that keep a copy of m_alive and test it after a
// wait before they use members again.
void BookEditingController::toggleImageEditMode(int position)
{
    if (!canEdit())
        return;
    if (m_imageEditSegmentIndex == position) {
        m_imageEditSegmentIndex.reset();
    } else {
        // A picture mode on one position and an open inline editor exclude each other here; a
        // different position moves the mode instead of ending it.
        m_imageEditSegmentIndex = position;
        closeEditor();
    }
    changed();
}

// Static and free of members, since replaceImageForSegment hands it to threadHandOff::run with its
// own copies of both paths.
std::optional<QString> BookEditingController::copyPicture(const QString &from, const QString &to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return source.errorString();
    QString error;
    // A temporary name beside the picture, renamed over it: a failed copy leaves the old picture whole.
    const bool written = writeFileAtomically(
        to,
        [&source](QIODevice &out) {
            // The picture passes through in pieces, so its size does not decide the memory used:
            // 150 KiB goes as 64, 64 and 22 KiB, and a read of 0 then ends the loop.
            char buffer[64 * 1024];
            for (;;) {
                const qint64 read = source.read(buffer, sizeof buffer);
                if (read < 0)
                    return false;
                if (read == 0)
                    return true;
                // A short write counts as a failure, so a truncated picture is not renamed into
                // place.
                if (out.write(buffer, read) != read)
                    return false;
            }
        },
        &error);
    if (written)
        return std::nullopt;
    // When reading fails, the writer may have no error text of its own, so the source file's text
    // is used.
    return error.isEmpty() ? source.errorString() : error;
}

// Keeps the segment's existing reference and replaces the local file behind it, so the picked
// file's own name is not used.
QCoro::Task<> BookEditingController::replaceImageForSegment(int position)
{
    if (!canEdit() || !validPosition(position))
        co_return;
    // The copy lives in the coroutine's frame and stays readable even if the controller is gone
    // when a wait ends.
    std::shared_ptr<bool> alive = m_alive;
    QWidget *context = m_reader.context ? m_reader.context() : nullptr;
    QCoro::Task<std::optional<QString>> picking = m_deps.fileDialogs.openFile(context,
        OpenFileRequest {BookEditTexts::pickImageTitle,
            {FileDialogFilter {BookEditTexts::imageFilter, {u"*.png"_s, u"*.jpg"_s, u"*.jpeg"_s, u"*.webp"_s}}}, {}});
    const std::optional<QString> chosen = co_await std::move(picking);
    // The list can change while the dialog is open, so the position is checked again after this
    // wait and after the copy.
    if (!*alive || !chosen || chosen->isEmpty() || !validPosition(position))
        co_return;
    const Segment &segment = segments()[position];
    // The url wins over the image path. Whichever is used is later written to url, so a segment
    // known only by its image path gains a url.
    QString reference = segment.url().value_or(QString()).trimmed();
    if (reference.isEmpty())
        reference = segment.imagePath().value_or(QString()).trimmed();
    const QString name = reference.isEmpty() ? QString() : ImageDownloader::localImageName(reference);
    if (name.isEmpty()) {
        message(BookEditTexts::imageNameMissing, MessageKind::Warning, std::chrono::seconds(2));
        co_return;
    }
    const QString directory = m_reader.bookDirectory ? m_reader.bookDirectory() : QString();
    if (directory.isEmpty())
        co_return;
    // The name the book's picture downloader reads the picture under.
    const QString target = directory + u"/images/"_s + name;
    const QString from = *chosen;
    QCoro::Task<std::optional<QString>> copying
        = threadHandOff::run([from, target] { return BookEditingController::copyPicture(from, target); });
    const std::optional<QString> failure = co_await std::move(copying);
    if (!*alive || !validPosition(position))
        co_return;
    if (failure) {
        qDebug().noquote() << "Book editing: the picture was not replaced:" << *failure;
        message(BookEditTexts::imageSaveFailedPrefix + *failure, MessageKind::Error, std::nullopt);
        co_return;
    }
    // The reader shows the new picture at once rather than the old one's decoded copy.
    PictureSourceLoader::shared().evict(u"file://"_s + target);
    // Fetched after the last wait that precedes the change; references taken earlier could be
    // stale by now.
    QList<Segment> &list = segments();
    list[position] = list[position].copyWith({.url = reference});
    std::vector<ordered_json> &maps = segmentMaps();
    if (position < int(maps.size()) && maps[position].is_object()) {
        maps[position]["url"] = reference.toStdString();
        maps[position]["image_updated_by"] = editorIdentity().toStdString();
        maps[position]["image_updated_at"] = nowIso().toStdString();
    }
    m_imageEditSegmentIndex.reset();
    // Replacing the same picture twice gives the same target, which is listed once.
    if (!m_changedImagePaths.contains(target))
        m_changedImagePaths.append(target);
    rememberChangedImages();
    setUnsubmitted(true);
    afterSegmentsChanged();
    QCoro::Task<> saving = save();
    co_await std::move(saving);
}

// Each tap is measured from the one before, not from the first. Taps at 0, 700 and 1400 ms open
// the dialog; at 0, 700 and 1500 ms the last gap is 800 ms and the count restarts at 1.
bool BookEditingController::registerTapForMediaDialog()
{
    if (!canEdit())
        return false;
    const qint64 now = m_deps.clock.steadyMicros();
    const qint64 window = std::chrono::duration_cast<std::chrono::microseconds>(kMediaTapWindow).count();
    if (!m_lastMediaTapAt || now - *m_lastMediaTapAt > window)
        m_mediaTapCount = 1;
    else
        ++m_mediaTapCount;
    m_lastMediaTapAt = now;
    if (m_mediaTapCount < 3)
        return false;
    // Cleared before opening, so a fourth quick tap begins a new count.
    resetMediaTapCounter();
    openMediaInsertDialog();
    return true;
}

void BookEditingController::resetMediaTapCounter()
{
    m_mediaTapCount = 0;
    m_lastMediaTapAt.reset();
}

void BookEditingController::openMediaInsertDialog()
{
    GlobalErrorHandler::startGuarded(openMediaInsertDialogAsync());
}

QCoro::Task<> BookEditingController::openMediaInsertDialogAsync()
{
    if (!canEdit() || m_isMediaInsertDialogOpen || !attached() || !m_reader.mediaInsertDialog)
        co_return;
    m_isMediaInsertDialogOpen = true;
    std::shared_ptr<bool> alive = m_alive;
    // Copied so that the dialog can ask for a token without reaching through the controller.
    TokenResolver token = m_deps.accessToken;
    std::optional<MediaInsertResult> result;
    try {
        QCoro::Task<std::optional<MediaInsertResult>> showing
            = m_reader.mediaInsertDialog([token]() -> QCoro::Task<std::optional<QString>> {
                  if (!token)
                      co_return std::nullopt;
                  QCoro::Task<std::optional<QString>> reading = token();
                  const std::optional<QString> value = co_await std::move(reading);
                  if (!value || value->trimmed().isEmpty())
                      co_return std::nullopt;
                  co_return value->trimmed();
              });
        result = co_await std::move(showing);
    } catch (...) {
        // Without this reset, a dialog that failed once would block every later opening.
        if (*alive)
            m_isMediaInsertDialogOpen = false;
        throw;
    }
    if (!*alive)
        co_return;
    m_isMediaInsertDialogOpen = false;
    if (!result || !attached())
        co_return;
    QCoro::Task<> inserting = insertMediaSegment(std::move(*result));
    co_await std::move(inserting);
}

// Accepts whole numbers, fractions and numeric text: 7, 7.9 and " 7 " all give 7.
std::optional<qint64> BookEditingController::indexOf(const ordered_json &map)
{
    if (!map.is_object())
        return std::nullopt;
    const auto found = map.find("index");
    if (found == map.end())
        return std::nullopt;
    const ordered_json &value = *found;
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // Converting a double outside the integer's range is undefined, so huge and non-finite
        // values count as no index.
        if (!std::isfinite(number) || std::abs(number) > double(std::numeric_limits<qint64>::max()) / 2)
            return std::nullopt;
        return qint64(std::trunc(number));
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = QString::fromStdString(value.get<std::string>()).trimmed().toLongLong(&ok);
        if (ok)
            return parsed;
    }
    return std::nullopt;
}

// Negative indexes, which front thumbnails can have, are skipped: -1, 0 and 4 give 5, while -1
// alone among three segments gives 3.
qint64 BookEditingController::resolveNextSegmentIndex(const std::vector<ordered_json> &maps, qsizetype segmentCount)
{
    std::optional<qint64> largest;
    for (const ordered_json &map : maps) {
        const std::optional<qint64> index = indexOf(map);
        if (index && *index >= 0 && (!largest || *index > *largest))
            largest = index;
    }
    return largest ? *largest + 1 : qint64(segmentCount);
}

// Negative indexes count here: 0, 1 and 2 give -1, and a further -1 among them gives -2.
qint64 BookEditingController::resolveFrontThumbnailIndex(const std::vector<ordered_json> &maps)
{
    std::optional<qint64> smallest;
    for (const ordered_json &map : maps) {
        const std::optional<qint64> index = indexOf(map);
        if (index && (!smallest || *index < *smallest))
            smallest = index;
    }
    return smallest ? *smallest - 1 : 0;
}

QCoro::Task<> BookEditingController::insertMediaSegment(MediaInsertResult result)
{
    if (!attached())
        co_return;
    const QString at = nowIso();
    QList<Segment> &list = segments();
    std::vector<ordered_json> &maps = segmentMaps();
    const bool thumbnail = result.type == MediaInsertType::Thumbnail;
    if (thumbnail) {
        // Runs backwards so that a removal does not shift positions still to be checked.
        for (int position = int(list.size()) - 1; position >= 0; --position) {
            if (!list[position].isImage() || !list[position].hasTag(u"THUMBNAIL"_s))
                continue;
            list.removeAt(position);
            if (position < int(maps.size()))
                maps.erase(maps.begin() + position);
        }
    }
    ordered_json map = ordered_json::object();
    switch (result.type) {
    case MediaInsertType::Thumbnail:
        map["type"] = "image [!THUMBNAIL]";
        break;
    case MediaInsertType::InlineImage:
        map["type"] = "image";
        break;
    case MediaInsertType::Video:
        map["type"] = "video";
        break;
    }
    // Resolved after the old thumbnails are removed, so replacing one at -1 before 0 and 1 gives
    // -1 again, not -2.
    map["index"] = thumbnail ? resolveFrontThumbnailIndex(maps) : resolveNextSegmentIndex(maps, list.size());
    map["url"] = result.url.toStdString();
    map["inserted_by"] = editorIdentity().toStdString();
    map["inserted_at"] = at.toStdString();
    // Missing or blank values leave their key out of the map.
    const auto optional = [&map](const char *key, const std::optional<QString> &value) {
        if (value && !value->trimmed().isEmpty())
            map[key] = value->trimmed().toStdString();
    };
    optional("fileName", result.fileName);
    optional("mediaFileId", result.mediaId);
    optional("youtubeUrl", result.youtubeUrl);
    Segment segment;
    try {
        // The segment is parsed from the same map that is stored, so both describe one medium.
        segment = Segment::fromJson(map);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Book editing: the inserted medium makes no segment:" << error.what();
        co_return;
    }
    if (thumbnail) {
        list.insert(0, segment);
        maps.insert(maps.begin(), map);
    } else {
        list.append(segment);
        maps.push_back(map);
    }
    // A thumbnail at the front shifts the others, so a kept position could point at another
    // segment.
    m_imageEditSegmentIndex.reset();
    setUnsubmitted(true);
    afterSegmentsChanged();
    std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> saving = save();
    co_await std::move(saving);
    if (*alive)
        message(BookEditTexts::mediaInserted, MessageKind::Plain, std::chrono::seconds(4));
}
