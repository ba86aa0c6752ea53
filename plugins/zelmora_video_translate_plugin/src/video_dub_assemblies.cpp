#include "plugins/zelmora_video_translate_plugin/src/video_dub_assemblies.h"

VideoDubAssemblies &VideoDubAssemblies::instance()
{
    static VideoDubAssemblies assemblies;
    return assemblies;
}

std::shared_ptr<void> VideoDubAssemblies::hold(const QString &jobId)
{
    if (m_running.contains(jobId))
        return nullptr;
    m_running.insert(jobId);
    // Points at the registry, which it does not own; going, it lets the job go.
    return std::shared_ptr<void>(this, [jobId](void *) {
        VideoDubAssemblies &assemblies = instance();
        assemblies.m_running.remove(jobId);
        emit assemblies.ended(jobId);
    });
}
