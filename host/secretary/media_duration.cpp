#include "host/secretary/media_duration.h"

#include <cmath>

extern "C" {
#include <libavformat/avformat.h>
}

double mediaDurationSeconds(const std::filesystem::path &file)
{
    AVFormatContext *format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0)
        return 0;
    // Containers that state no duration in their header need their streams looked at.
    if (format->duration == AV_NOPTS_VALUE || format->duration <= 0)
        avformat_find_stream_info(format, nullptr);
    const double seconds = format->duration == AV_NOPTS_VALUE ? 0 : double(format->duration) / double(AV_TIME_BASE);
    avformat_close_input(&format);
    return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}
