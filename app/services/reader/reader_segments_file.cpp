/*
 * Turns the edited segments into JSON bytes and writes them to the book's file off the calling
 * thread. save checks the folder, hands encode and the atomic write to a worker, then logs the
 * outcome and returns it.
 */
#include "app/services/reader/reader_segments_file.h"

#include "app/utils/files/atomic_file.h"
#include "engine/thread_hand_off.h"

#include <QDebug>

using namespace Qt::StringLiterals;

namespace ReaderSegmentsFile {

QByteArray encode(const ordered_json &root, const std::vector<ordered_json> &segmentMaps)
{
    ordered_json document;
    // An object root is copied, so the caller's stays as it was. With any other root, such as an
    // array or null, the output is the bare list.
    if (root.is_object()) {
        document = root;
        document["segments"] = segmentMaps; // an existing key keeps its place
    } else {
        document = ordered_json(segmentMaps);
    }
    // Invalid UTF-8 inside a text is replaced rather than failing the whole save.
    const std::string bytes = document.dump(-1, ' ', false, ordered_json::error_handler_t::replace);
    // QByteArray copies the bytes here, so the result does not depend on the local string. Passing
    // the size avoids a search for a terminating zero.
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}

QString pathIn(const QString &bookDirectoryPath)
{
    return bookDirectoryPath + u"/segments/book_segments.json"_s;
}

QCoro::Task<std::optional<QString>> save(
    QString bookDirectoryPath, ordered_json root, std::vector<ordered_json> segmentMaps)
{
    // An empty folder gives the same answer as a successful save, so a caller that must tell them
    // apart has to check the folder first.
    if (bookDirectoryPath.isEmpty())
        co_return std::nullopt;
    const QString path = pathIn(bookDirectoryPath);
    // The JSON is moved into the lambda, so the worker uses data of its own. The path is copied
    // because the log lines below still need it.
    QCoro::Task<std::optional<QString>> writing
        = threadHandOff::run([path, root = std::move(root), maps = std::move(segmentMaps)]() -> std::optional<QString> {
              QString error;
              // A failure without a message still gets a readable text for the log and the caller.
              if (!writeFileAtomically(path, encode(root, maps), &error))
                  return error.isEmpty() ? u"write failed"_s : error;
              return std::nullopt;
          });
    const std::optional<QString> failure = co_await std::move(writing);
    if (failure)
        qDebug().noquote() << "Reader: the segments were not saved to" << path << ":" << *failure;
    else
        qDebug().noquote() << "Reader: segments saved to" << path;
    co_return failure;
}

} // namespace ReaderSegmentsFile
