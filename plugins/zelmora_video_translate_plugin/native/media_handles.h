#pragma once

#include "engine/audio/ffmpeg_handles.h"

#include <memory>
#include <stdexcept>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavfilter/avfilter.h>
#include <libavformat/avformat.h>
}

// Owners of the FFmpeg objects one media operation makes, so that every path out of it frees them.
namespace media {

using ffmpegHandles::Codec;
using ffmpegHandles::Frame;
using ffmpegHandles::Input;
using ffmpegHandles::Packet;

struct GraphFreer {
    void operator()(AVFilterGraph *graph) const { avfilter_graph_free(&graph); }
};
struct InOutFreer {
    void operator()(AVFilterInOut *inOut) const { avfilter_inout_free(&inOut); }
};

using Graph = std::unique_ptr<AVFilterGraph, GraphFreer>;
using InOut = std::unique_ptr<AVFilterInOut, InOutFreer>;

// A failure that ends an operation; its text is what the caller is answered (UTF-8).
class Error : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// FFmpeg's description of an error code.
std::string errorText(int code);
// Throws Error with FFmpeg's description when code is negative; gives code back otherwise.
int check(int code);

Packet makePacket();
Frame makeFrame();

} // namespace media
