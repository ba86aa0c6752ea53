/*
 * Tests each UTF-16 unit against ASCII ranges, so letters and digits of other scripts, dots and
 * path separators make the id invalid.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_job_id.h"

bool isValidVideoDubJobId(const QString &jobId)
{
    if (jobId.isEmpty() || jobId.size() > 128)
        return false;
    for (const QChar c : jobId) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
            || u == u'_' || u == u'-';
        if (!allowed)
            return false;
    }
    return true;
}
