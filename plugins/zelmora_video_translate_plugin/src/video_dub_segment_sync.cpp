/*
 * Keeps a job's folder on disk, the in-memory segment state and the progressive track in step with
 * the server's segment manifest. A sync asks the client for the manifest, caches it and runs an
 * apply pass, which downloads missing audio and feeds the assembler; a restore runs the same pass
 * from the cached manifest without downloading. The object may be destroyed or the job dropped
 * during a co_await, so a pass checks both before it touches members again. Clearing resets the
 * state at once, but leaves a folder still in use to the last running pass.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_sync.h"

#include "engine/thread_hand_off.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_client.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QScopeGuard>
#include <QThreadPool>
#include <algorithm>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

const QString kManifestName = u"segments.json"_s;
const QString kPartSuffix = u".part"_s;

void logSyncFailure(const QString &label, std::exception_ptr error)
{
    qDebug().noquote() << videoDubLogError(label, error);
}

// The manifest written beside its name and renamed over it.
void cacheManifest(const QString &workspace, const VideoDubSegments &manifest)
{
    // A failed write throws before the earlier segments.json is touched, so the old manifest stays
    // readable.
    const QString part = workspace + u"/"_s + kManifestName + kPartSuffix;
    {
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            throw std::runtime_error("segment manifest not written");
        const std::string text = manifest.toJson().dump();
        // A short write counts as a failure, and the flush brings out errors that buffering would
        // otherwise hide until the file closes.
        if (file.write(text.data(), static_cast<qint64>(text.size())) != static_cast<qint64>(text.size())
            || !file.flush())
            throw std::runtime_error("segment manifest not written");
    }
    // QFile::rename does not overwrite, so the old manifest has to go first.
    QFile::remove(workspace + u"/"_s + kManifestName);
    if (!QFile::rename(part, workspace + u"/"_s + kManifestName))
        throw std::runtime_error("segment manifest not renamed");
}

} // namespace

VideoDubSegmentSync::VideoDubSegmentSync(Context context, QObject *parent)
    : QObject(parent)
    , m_context(std::move(context))
{
}

QString VideoDubSegmentSync::ensureWorkspace(const QString &jobId)
{
    // Once set, the folder is returned whatever jobId is passed, so clear() must come between two
    // jobs.
    if (m_workspace)
        return *m_workspace;
    const QString workspace = m_context.tasksDir + u"/job_"_s + jobId;
    QDir().mkpath(workspace);
    m_workspace = workspace;
    return workspace;
}

bool VideoDubSegmentSync::holds(const QString &jobId, const QString &workspace) const
{
    // After clear() m_workspace is empty and equals no path, which stops a suspended pass even if
    // isCurrent still accepts the job.
    return m_context.isCurrent(jobId) && m_workspace == workspace;
}

QList<VideoDubSegmentArtifact> VideoDubSegmentSync::held() const
{
    QList<VideoDubSegmentArtifact> segments;
    // The map iterates in ascending key order, so the list comes out sorted by index.
    for (const auto &[index, artifact] : m_ready)
        segments << artifact;
    return segments;
}

QCoro::Task<std::optional<VideoDubSegments>> VideoDubSegmentSync::sync(QString jobId)
{
    // A second call returns at once instead of queueing behind the running one.
    if (m_syncing || !m_context.isCurrent(jobId))
        co_return std::nullopt;
    QPointer self = this;
    // This copy lives in the coroutine frame, so the client survives the request even when this
    // object and its m_context are destroyed.
    const std::shared_ptr<void> kept = m_context.clientOwner;
    m_syncing = true;
    try {
        QCoro::Task<VideoDubSegments> asking = m_context.client.getSegments(jobId);
        const VideoDubSegments manifest = co_await std::move(asking);
        if (!self)
            co_return std::nullopt;
        // Cancelled meanwhile: the workspace is gone and stays gone.
        if (!m_context.isCurrent(jobId)) {
            m_syncing = false;
            co_return std::nullopt;
        }
        const QString workspace = ensureWorkspace(jobId);
        // Cached before any download, so restoreCached can use whatever audio arrived even if the
        // pass stops halfway.
        cacheManifest(workspace, manifest);
        QCoro::Task<bool> applying = apply(workspace, jobId, manifest, true);
        const bool done = co_await std::move(applying);
        if (!self)
            co_return std::nullopt;
        m_syncing = false;
        // False means the job or its workspace changed during the pass; m_syncing is already
        // released, so a later sync can start.
        if (!done)
            co_return std::nullopt;
        co_return manifest;
    } catch (...) {
        if (!self)
            co_return std::nullopt;
        logSyncFailure(u"syncSegments"_s, std::current_exception());
    }
    m_syncing = false;
    co_return std::nullopt;
}

QCoro::Task<bool> VideoDubSegmentSync::apply(
    QString workspace, QString jobId, VideoDubSegments manifest, bool downloadMissing)
{
    QPointer self = this;
    const std::shared_ptr<void> kept = m_context.clientOwner;
    // While this pass runs, a cleared workspace waits for it to end before it is removed.
    const std::shared_ptr<Use> use = m_use;
    ++use->passes;
    // Runs on every way out, exceptions included, and reads only the shared Use, which outlives
    // this object. If a sync and a restore overlap, passes is 2: the first to end lowers it to 1
    // and returns, the second reaches 0 and removes the cleared folders.
    const auto ended = qScopeGuard([use] {
        if (--use->passes > 0)
            return;
        for (const QString &dir : std::exchange(use->cleared, {}))
            threadHandOff::start(*QThreadPool::globalInstance(), [dir] { QDir(dir).removeRecursively(); });
    });
    const QString segmentsDir = workspace + u"/segments"_s;
    QDir().mkpath(segmentsDir);
    m_total = manifest.totalCount;
    QList<VideoDubSegmentArtifact> ready;
    for (const VideoDubSegmentArtifact &artifact : manifest.segments) {
        if (artifact.ready)
            ready << artifact;
    }
    // Segments are appended in index order. Of two entries with the same index, the later one
    // finds the file and the m_appended mark in place and only replaces the details in m_ready.
    std::stable_sort(ready.begin(), ready.end(),
        [](const VideoDubSegmentArtifact &a, const VideoDubSegmentArtifact &b) { return a.index < b.index; });
    for (const VideoDubSegmentArtifact &artifact : ready) {
        const QString file = segmentsDir + u"/"_s + QString::number(artifact.index) + u".pcm"_s;
        // The final name appears only through the rename below, so an existing file is a finished
        // download: segment 7 arrives as 7.pcm.part and then becomes 7.pcm.
        if (!QFileInfo::exists(file)) {
            if (!downloadMissing)
                continue;
            // The job this device created names the request, never the manifest's own id.
            QCoro::Task<> downloading
                = m_context.client.downloadSegmentAudio(jobId, artifact.index, file + kPartSuffix);
            co_await std::move(downloading);
            if (!self || !holds(jobId, workspace))
                co_return false;
            if (!QFile::rename(file + kPartSuffix, file))
                throw std::runtime_error("segment not renamed");
        }
        // Separate from the file check, because after a restart the audio is on disk but not yet
        // in the track. The mark is set only after a successful append, so a failed one is tried
        // again by the next pass.
        if (!m_appended.contains(artifact.index)) {
            QCoro::Task<> appending = m_assembler.appendSegment(file, artifact, workspace, m_context.videoSeconds());
            co_await std::move(appending);
            if (!self || !holds(jobId, workspace))
                co_return false;
            m_appended.insert(artifact.index);
        }
        // Written on every pass, so newer texts or times replace the old ones even when the audio
        // was appended earlier.
        m_ready[artifact.index] = artifact;
    }
    // Reached only when the whole list was handled; a pass that stops early or throws does not
    // emit, though some segments may already be held.
    emit applied();
    co_return true;
}

QCoro::Task<> VideoDubSegmentSync::restoreCached(QString jobId)
{
    try {
        const QString workspace = ensureWorkspace(jobId);
        QFile file(workspace + u"/"_s + kManifestName);
        if (!file.exists() || !file.open(QIODevice::ReadOnly))
            co_return;
        const nlohmann::ordered_json json = nlohmann::ordered_json::parse(file.readAll().toStdString());
        if (!json.is_object())
            co_return;
        const VideoDubSegments manifest = VideoDubSegments::fromJson(json);
        // The match must be exact, so a cached manifest with an empty or different id is not
        // restored.
        if (manifest.jobId != jobId)
            co_return;
        QCoro::Task<bool> applying = apply(workspace, jobId, manifest, false);
        co_await std::move(applying);
    } catch (...) {
        logSyncFailure(u"restoreSegments"_s, std::current_exception());
    }
}

std::optional<QString> VideoDubSegmentSync::clear()
{
    // From here holds() fails for a suspended pass, which stops at its next check.
    const std::optional<QString> workspace = std::exchange(m_workspace, std::nullopt);
    m_ready.clear();
    m_appended.clear();
    m_total = 0;
    if (!workspace || !QFileInfo(*workspace).isDir())
        return std::nullopt;
    if (m_use->passes > 0) {
        m_use->cleared << *workspace; // a pass still writes there; it removes the folder at its end
        return std::nullopt;
    }
    return workspace;
}
