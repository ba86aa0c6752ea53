#pragma once

#include "plugins/zelmora_video_translate_plugin/src/video_dub_controller.h"

#include <exception>
#include <memory>
#include <qcoro/qcorotask.h>

class VideoDubSegmentSync;
class VideoDubSourceFiles;
struct VideoDubJobStatus;

// A finished job's dubbed video: the timeline, the ready segments joined into one track and laid over the task's
// source, the player of the result, and the job's files cleared after it. One assembly at a time over a job's files;
// one that fails keeps the files and the task for a retry.
class VideoDubFinalizer {
public:
    VideoDubFinalizer(VideoDubController &dub, VideoDubState &state,
        std::shared_ptr<VideoDubController::Dependencies> deps, VideoDubSegmentSync &segments,
        VideoDubSourceFiles &files);

    QCoro::Task<> finalize(VideoDubJobStatus status);
    QCoro::Task<> retryFinalization();
    // This controller's assembly runs; the files are not to be touched.
    bool assembling() const { return m_assembling; }

private:
    void preserveFailedFinalization(std::exception_ptr error);

    VideoDubController &m_dub;
    VideoDubState &m_state;
    // Shared with the controller's steps, so a request still out when the page goes finishes on live clients.
    std::shared_ptr<VideoDubController::Dependencies> m_deps;
    VideoDubSegmentSync &m_segments;
    VideoDubSourceFiles &m_files;
    bool m_assembling = false;
};
