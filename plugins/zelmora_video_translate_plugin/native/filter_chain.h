#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_handles.h"

#include <string>

// Filter graphs of the encoders.
namespace media {

// Links source through the filters of chain (FFmpeg's filter description) to sink, and configures the graph.
// Throws Error.
void linkFilterChain(AVFilterGraph &graph, AVFilterContext *source, AVFilterContext *sink, const std::string &chain);

} // namespace media
