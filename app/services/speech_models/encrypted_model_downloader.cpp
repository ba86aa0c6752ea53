/*
 * Downloads one model archive into a parts folder beside its destination, in three or four
 * parallel ranges or in one piece, and resumes from what an earlier attempt left there. Ranges are
 * joined in order, and the joined file is renamed to the destination after its size and digest
 * match. Progress is reported as a total of bytes over all ranges. The range count and parts
 * folder are chosen at the start of a download, and the other methods rely on them.
 */
#include "app/services/speech_models/encrypted_model_downloader.h"

#include "app/services/speech_models/encrypted_model_access.h"
#include "app/services/speech_models/encrypted_model_archive.h"
#include "app/services/speech_models/model_background_download_exception.h"
#include "app/services/speech_models/model_background_downloader.h"
#include "app/services/speech_models/model_file_error.h"
#include "app/services/speech_models/model_file_operations.h"
#include "app/services/speech_models/model_file_transfer.h"
#include "engine/thread_hand_off.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace {

// These two codes mean the bytes on disk are wrong, so resuming from them would fail again.
bool discardsParts(const ModelBackgroundDownloadException &failure)
{
    return failure.code() == u"checksum_mismatch" || failure.code() == u"size_mismatch";
}

} // namespace

// Throws FormatError when the primary server is unsuitable. m_url is built from m_request, which
// therefore has to be declared before it in the class.
EncryptedModelDownloader::EncryptedModelDownloader(
    HttpClient &client, Clock &clock, std::optional<BinaryMessenger> host, Request request)
    : m_client(client)
    , m_clock(clock)
    , m_host(std::move(host))
    , m_request(std::move(request))
    , m_url(EncryptedModelAccess::primaryEndpoint(m_request.downloadPath))
{
}

QString EncryptedModelDownloader::partsFolder(const QString &destination, const QString &sha256, int ranges)
{
    // The digest in the name keeps parts of different archives for one destination apart, and "-4"
    // does the same for the two layouts, whose range boundaries differ.
    const QString folder = destination + u'.' + sha256 + u".parts"_s;
    return ranges == 4 ? folder + u"-4"_s : folder;
}

QCoro::Task<> EncryptedModelDownloader::download()
{
    const qint64 size = m_request.sizeBytes;
    // A three-range download begun earlier is resumed in its own layout.
    const bool fourRanges
        = size >= kFourRangeThreshold && !QFileInfo::exists(partsFolder(m_request.destination, m_request.sha256, 3));
    m_rangeCount = fourRanges ? 4 : 3;
    m_partsFolder = partsFolder(m_request.destination, m_request.sha256, m_rangeCount);

    // Named tasks in conditions: see CONTRIBUTING.md.
    QCoro::Task<bool> checking = EncryptedModelArchive::matches(m_request.destination, size, m_request.sha256, m_host);
    // The archive is already in place, so nothing is fetched and leftover parts are dropped.
    if (co_await std::move(checking)) {
        report(size);
        modelFiles::removeQuietly(m_partsFolder);
        co_return;
    }
    if (!QDir().mkpath(m_partsFolder))
        throw ModelFileError("Cannot create the model download folder");

    std::exception_ptr failure;
    try {
        // The fallback is noted in a flag and run after the handler, because C++ doesn't allow
        // co_await inside a catch block.
        bool whole = size < kRangedThreshold;
        if (!whole) {
            try {
                co_await downloadRanges();
            } catch (const ModelBackgroundDownloadException &rangeFailure) {
                if (rangeFailure.code() != u"range_unsupported")
                    throw;
                whole = true; // the server ignores ranges: fetch the archive in one piece
            }
        }
        if (whole)
            co_await downloadWhole();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Failures other than the two discarding codes keep the parts folder, so the next download
        // can go on from it.
        try {
            std::rethrow_exception(failure);
        } catch (const ModelBackgroundDownloadException &transferFailure) {
            if (discardsParts(transferFailure))
                modelFiles::removeQuietly(m_partsFolder); // start again from nothing next time
            throw;
        }
    }
    modelFiles::removeQuietly(m_partsFolder);
    report(size);
}

qint64 EncryptedModelDownloader::rangeStart(int index) const
{
    // floor(size * index / n) without the product, which could pass 64 bits for the largest sizes.
    const qint64 size = m_request.sizeBytes;
    // For size 10 and four ranges the starts are 0, 2, 5 and 7, and index 4 gives 10. Index 3, for
    // example, is 2 * 3 + 2 * 3 / 4 = 7. The start of one range is thus the end of the one before,
    // without gap or overlap.
    return size / m_rangeCount * index + size % m_rangeCount * index / m_rangeCount;
}

void EncryptedModelDownloader::setRangeReceived(int index, qint64 received)
{
    const qint64 length = rangeStart(index + 1) - rangeStart(index);
    // Clamping keeps the total from passing the archive's size, and an unchanged count isn't
    // reported again.
    received = std::clamp<qint64>(received, 0, length);
    if (m_rangeReceived[size_t(index)] == received)
        return;
    m_rangeReceived[size_t(index)] = received;
    report(std::accumulate(m_rangeReceived.begin(), m_rangeReceived.end(), qint64(0)));
}

void EncryptedModelDownloader::report(qint64 bytes) const
{
    if (m_request.onProgress)
        m_request.onProgress(bytes);
}

QCoro::Task<> EncryptedModelDownloader::downloadRanges()
{
    m_rangeReceived.assign(size_t(m_rangeCount), 0);
    m_firstRangeFailure = nullptr;
    // All ranges run at once; each records its failure and the first one is reported once all have ended.
    std::vector<QCoro::Task<>> ranges;
    // A QCoro task starts running when it is called, so this loop sets all ranges going and the
    // next one just waits for them.
    for (int i = 0; i < m_rangeCount; ++i)
        ranges.push_back(downloadRange(i));
    // downloadRange() stores its exceptions instead of throwing, so this loop reaches the end of
    // all ranges; they use this object and must not outlive the call.
    for (QCoro::Task<> &range : ranges)
        co_await std::move(range);
    // First in time, not by index. A "range_unsupported" failure rethrown here makes download()
    // switch to one piece.
    if (m_firstRangeFailure)
        std::rethrow_exception(std::exchange(m_firstRangeFailure, nullptr));

    QStringList parts;
    for (int i = 0; i < m_rangeCount; ++i)
        parts.append(m_partsFolder + u"/part-"_s + QString::number(i));
    const QString assembled = m_partsFolder + u"/assembled"_s;
    QCoro::Task<std::optional<QString>> joining
        = threadHandOff::run([parts, assembled] { return modelFiles::joinFiles(parts, assembled); });
    // joinFiles gives a text on failure and none on success.
    if (const std::optional<QString> joinFailure = co_await joining) {
        modelFiles::removeQuietly(assembled);
        throw ModelFileError("Cannot join the model download: " + joinFailure->toStdString());
    }
    // A mismatch here leaves with "checksum_mismatch", for which download() discards the parts as
    // well.
    co_await verifyAndPlace(assembled);
}

QCoro::Task<> EncryptedModelDownloader::downloadRange(int index)
{
    try {
        const qint64 start = rangeStart(index);
        const qint64 length = rangeStart(index + 1) - start;
        const QString part = m_partsFolder + u"/part-"_s + QString::number(index);
        const QFileInfo partInfo(part);
        // A part of full length is taken as complete without looking at its content; the digest of
        // the joined file covers that later.
        if (partInfo.isFile() && partInfo.size() == length) {
            setRangeReceived(index, length);
            co_return;
        }
        // Range 2 gets the ending "_2" in the three-range layout and "_4_2" in the four-range one,
        // so tasks of the two layouts never share an id.
        QString taskId = m_request.taskId + u'_' + m_request.sha256;
        if (m_rangeCount != 3)
            taskId += u'_' + QString::number(m_rangeCount);
        taskId += u'_' + QString::number(index);
        if (ModelBackgroundDownloader::downloadToFile(
                m_url, part, m_request.headers, taskId, m_request.statusLabel, length)) {
            co_return;
        }
        // The callback gets the bytes held for this range, not for the archive; setRangeReceived()
        // adds up the ranges.
        ModelFileTransfer transfer(m_client, m_clock, m_url, m_request.headers, {part, length, start},
            m_request.sizeBytes, [this, index](qint64 held) { setRangeReceived(index, held); });
        co_await transfer.run();
    } catch (...) {
        if (!m_firstRangeFailure)
            m_firstRangeFailure = std::current_exception();
    }
}

QCoro::Task<> EncryptedModelDownloader::downloadWhole()
{
    const QString whole = m_partsFolder + u"/whole"_s;
    if (ModelBackgroundDownloader::downloadToFile(
            m_url, whole, m_request.headers, m_request.taskId, m_request.statusLabel, m_request.sizeBytes)) {
        co_return;
    }
    // A complete file from an earlier attempt is placed without a new transfer.
    QCoro::Task<bool> checking = EncryptedModelArchive::matches(whole, m_request.sizeBytes, m_request.sha256, m_host);
    if (co_await std::move(checking)) {
        modelFiles::renameOver(whole, m_request.destination);
        co_return;
    }
    // No range start is given here, and the bytes held are already the archive's total.
    ModelFileTransfer transfer(m_client, m_clock, m_url, m_request.headers, {whole, m_request.sizeBytes, {}},
        m_request.sizeBytes, [this](qint64 held) { report(held); });
    co_await transfer.run();
    co_await verifyAndPlace(whole);
}

// Renames the file to the destination if it matches. On a mismatch, a failed rename or an error
// from the check, the file is removed before the exception leaves, so a later attempt doesn't
// resume from it.
QCoro::Task<> EncryptedModelDownloader::verifyAndPlace(QString file)
{
    bool verified = false;
    std::exception_ptr failure;
    try {
        verified = co_await EncryptedModelArchive::matches(file, m_request.sizeBytes, m_request.sha256, m_host);
        if (verified)
            modelFiles::renameOver(file, m_request.destination);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure || !verified)
        modelFiles::removeQuietly(file);
    if (failure)
        std::rethrow_exception(failure);
    if (!verified)
        throw ModelBackgroundDownloadException(QStringLiteral("checksum_mismatch"),
            QStringLiteral("The downloaded model archive does not match its size and SHA-256"));
}
