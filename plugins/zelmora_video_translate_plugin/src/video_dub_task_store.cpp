/*
 * Keeps a single dubbing task as compact JSON text under one key. Saving overwrites that text,
 * clearing removes the key, and loading turns the text back into a task. An absent, empty or
 * unparsable record, a root that is not an object and a task that fails the checks all come back
 * as no task, so a caller has one case to handle.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"

#include "app/storage/kv_store.h"
#include "app/utils/json/json.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_id.h"

VideoDubTaskStore::VideoDubTaskStore(std::shared_ptr<KvStore> store)
    : m_store(std::move(store))
{
}

std::optional<VideoDubActiveTask> VideoDubTaskStore::load() const
{
    const std::optional<QString> stored = m_store->getString(kKey);
    if (!stored || stored->isEmpty())
        return std::nullopt;
    const std::optional<ordered_json> root = json::parse(stored->toStdString());
    if (!root || !root->is_object())
        return std::nullopt;
    VideoDubActiveTask task = VideoDubActiveTask::fromJson(*root);
    // The id names the job's folder: one that could leave it counts as no task.
    if (!isValidVideoDubJobId(task.jobId) || task.sourceVideoPath.isEmpty())
        return std::nullopt;
    return task;
}

QCoro::Task<bool> VideoDubTaskStore::save(VideoDubActiveTask task)
{
    // The value written is the task turned into compact text, which load parses again; a field
    // that toJson leaves out is therefore lost over a restart.
    QCoro::Task<bool> writing = m_store->setString(kKey, json::compactText(task.toJson()));
    const bool stored = co_await std::move(writing);
    co_return stored;
}

QCoro::Task<bool> VideoDubTaskStore::clear()
{
    QCoro::Task<bool> removing = m_store->remove(kKey);
    const bool removed = co_await std::move(removing);
    co_return removed;
}
