#pragma once

#include "plugins/zelmora_video_translate_plugin/src/progressive_dub_assembler.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segment_artifact.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_segments.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class VideoDubJobClient;

// A dubbing job's workspace on this device ("<tasks>/job_<id>") and what of it is held: the last segment manifest,
// each ready segment's raw audio fetched once, and the progressive track built from them. One sync at a time; a
// pass stops as soon as its job is no longer the page's, and a workspace cleared while a pass writes into it is
// removed when the pass ends, so nothing of a cancelled job comes back.
class VideoDubSegmentSync : public QObject {
    Q_OBJECT

public:
    struct Context {
        QString tasksDir;
        VideoDubJobClient &client;
        // Keeps the client alive while a request is out, should the page go meanwhile.
        std::shared_ptr<void> clientOwner;
        // The job is still the page's active one.
        std::function<bool(const QString &jobId)> isCurrent;
        // The video's length in seconds, which bounds the server's times.
        std::function<double()> videoSeconds;
    };

    explicit VideoDubSegmentSync(Context context, QObject *parent = nullptr);

    // The job's workspace, made when missing.
    QString ensureWorkspace(const QString &jobId);
    std::optional<QString> workspace() const { return m_workspace; }
    // Fetches the manifest, keeps it in the workspace, and downloads and appends every segment that became ready.
    // None when a sync already runs, the job is not the page's, or a step failed (the next poll tries again).
    QCoro::Task<std::optional<VideoDubSegments>> sync(QString jobId);
    // The cached manifest's segments whose audio is on disk, appended again (after a restart).
    QCoro::Task<> restoreCached(QString jobId);
    // Forgets the workspace and gives its folder to remove, unless a pass still writes there (it removes it then).
    std::optional<QString> clear();

    // The ready segments held locally, by index.
    QList<VideoDubSegmentArtifact> held() const;
    qint64 total() const { return m_total; }
    qint64 ready() const { return qint64(m_ready.size()); }
    ProgressiveDubAssembler &assembler() { return m_assembler; }

signals:
    // A manifest was applied: the held segments and the counts changed.
    void applied();

private:
    struct Use {
        int passes = 0;
        QStringList cleared;
    };

    bool holds(const QString &jobId, const QString &workspace) const;
    QCoro::Task<bool> apply(QString workspace, QString jobId, VideoDubSegments manifest, bool downloadMissing);

    Context m_context;
    ProgressiveDubAssembler m_assembler;
    std::shared_ptr<Use> m_use = std::make_shared<Use>();
    std::optional<QString> m_workspace;
    std::map<qint64, VideoDubSegmentArtifact> m_ready;
    QSet<qint64> m_appended;
    qint64 m_total = 0;
    bool m_syncing = false;
};
