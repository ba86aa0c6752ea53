#include "app/services/reader/reader_underline_saves.h"

#include "app/services/reader/reader_segments_file.h"
#include "app/utils/async/serial_chain.h"
#include "app/utils/files/atomic_file.h"
#include "engine/thread_hand_off.h"

#include <QDebug>

using namespace Qt::StringLiterals;

// The copy the writes patch; touched only inside a write, one at a time.
struct ReaderUnderlineSaves::Document {
    ordered_json root;
    std::vector<ordered_json> segmentMaps;
};

// What the UI thread has recorded and the next write takes.
struct ReaderUnderlineSaves::Pending {
    std::shared_ptr<Document> document;
    std::vector<std::pair<int, bool>> flags;
    quint64 queued = 0;
};

namespace {

using Document = ReaderUnderlineSaves::Document;
using Pending = ReaderUnderlineSaves::Pending;

QCoro::Task<std::optional<QString>> writeTurn(std::shared_ptr<Pending> pending, quint64 change, QString directory)
{
    if (change != pending->queued || directory.isEmpty())
        co_return std::nullopt; // a later change writes this one with it
    std::shared_ptr<Document> document = pending->document;
    std::vector<std::pair<int, bool>> flags = std::exchange(pending->flags, {});
    const QString path = ReaderSegmentsFile::pathIn(directory);
    QCoro::Task<std::optional<QString>> writing
        = threadHandOff::run([document, flags = std::move(flags), path]() -> std::optional<QString> {
              for (const auto &[position, underlined] : flags) {
                  if (position >= 0 && position < int(document->segmentMaps.size())
                      && document->segmentMaps[position].is_object())
                      document->segmentMaps[position]["underline"] = underlined;
              }
              QString error;
              if (!writeFileAtomically(path, ReaderSegmentsFile::encode(document->root, document->segmentMaps), &error))
                  return error.isEmpty() ? u"write failed"_s : error;
              return std::nullopt;
          });
    const std::optional<QString> failure = co_await std::move(writing);
    if (failure)
        qDebug().noquote() << "Reader: the underlines were not saved to" << path << ":" << *failure;
    co_return failure;
}

} // namespace

ReaderUnderlineSaves::ReaderUnderlineSaves()
    : m_pending(std::make_shared<Pending>())
    , m_chain(std::make_shared<SerialChain>())
{
}

ReaderUnderlineSaves::~ReaderUnderlineSaves() = default;

void ReaderUnderlineSaves::reset()
{
    // Writes already queued keep the document they began with.
    m_pending = std::make_shared<Pending>();
}

QCoro::Task<std::optional<QString>> ReaderUnderlineSaves::save(QString bookDirectoryPath, const ordered_json &root,
    const std::vector<ordered_json> &segmentMaps, int position, bool underlined)
{
    // Not a coroutine: what the UI thread shares with the writes is touched here or in a write's turn.
    const std::shared_ptr<Pending> pending = m_pending;
    if (!pending->document)
        pending->document = std::make_shared<Document>(Document {root, segmentMaps});
    pending->flags.emplace_back(position, underlined);
    const quint64 change = ++pending->queued;
    return m_chain->run<std::optional<QString>>(
        [pending, change, bookDirectoryPath] { return writeTurn(pending, change, bookDirectoryPath); });
}

QCoro::Task<std::optional<QString>> ReaderUnderlineSaves::saveDocument(
    QString bookDirectoryPath, const ordered_json &root, const std::vector<ordered_json> &segmentMaps)
{
    // Writes already queued keep the document they began with; this one replaces it for the later ones.
    m_pending = std::make_shared<Pending>();
    const std::shared_ptr<Pending> pending = m_pending;
    pending->document = std::make_shared<Document>(Document {root, segmentMaps});
    const quint64 change = ++pending->queued;
    return m_chain->run<std::optional<QString>>(
        [pending, change, bookDirectoryPath] { return writeTurn(pending, change, bookDirectoryPath); });
}
