#pragma once

#include "plugins/zelmora_video_translate_plugin/native/media_io.h"

#include <functional>

// The end of the encoders' loop: what an encoder has ready, written out.
namespace media {

// Writes every packet the encoder has ready into stream, its times turned into the stream's time base; prepare,
// when given, sees each packet first, still in the encoder's time base. writtenSeconds is raised to the end of each
// packet written. Throws Error.
void drainEncoder(AVCodecContext &encoder, AVPacket &packet, AVStream &stream, OutputFile &output,
    double &writtenSeconds, const std::function<void(AVPacket &)> &prepare = {});

} // namespace media
