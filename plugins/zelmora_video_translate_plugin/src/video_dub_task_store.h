#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_active_task.h"

#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class KvStore;

// Keeps the one active dubbing task in the process's key-value store, so that a job outlives the screen and the
// program. Storage repair keeps its key.
class VideoDubTaskStore {
public:
    static inline const QString kKey = QStringLiteral("zelmora.video_dub.active_task.v1");

    explicit VideoDubTaskStore(std::shared_ptr<KvStore> store);

    // The stored task; none when there is none, it does not decode, or it lacks a usable job id or source path.
    // A text that does not decode stays stored.
    std::optional<VideoDubActiveTask> load() const;
    // Replaces the stored task; false when the store refused.
    QCoro::Task<bool> save(VideoDubActiveTask task);
    QCoro::Task<bool> clear();

private:
    std::shared_ptr<KvStore> m_store;
};
