// An FFmpeg frame the project allocates and never frees, which LeakSanitizer must report through the project's
// suppressions.
#include "engine/audio/ffmpeg_handles.h"

#include <cstdio>

namespace {

__attribute__((noinline)) void dropFrame()
{
    ffmpegHandles::Frame frame(av_frame_alloc());
    frame->nb_samples = 1;
    static_cast<void>(frame.release());
}

} // namespace

int main()
{
    dropFrame();
    std::puts("frame dropped");
    return 0;
}
