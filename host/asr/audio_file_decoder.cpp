/*
 * Gathers a whole file's audio in one vector: the stream decoder hands over pieces of float
 * samples through callbacks, each is appended in order, and a decoder failure leaves as a
 * VospelError with the recogniser's message.
 */
#include "host/asr/audio_file_decoder.h"

#include "engine/audio/audio_stream_decoder.h"
#include "host/archive/vospel_error.h"
#include "host/asr/vospel_asr_texts.h"

#include <cstring>

std::vector<float> AudioFileDecoder::decodeTo16kMono(
    const std::filesystem::path &file, const std::function<bool()> &cancelled)
{
    std::vector<float> samples;
    AudioStreamDecoder::Callbacks callbacks;
    callbacks.checkpoint = [&] {
        // An empty cancelled function means the job cannot be cancelled here; calling it unchecked
        // would throw std::bad_function_call.
        if (cancelled && cancelled())
            throw VospelError(VospelAsrTexts::cancelled);
    };
    // Room for the announced duration, so the samples are not copied again and again while they grow.
    callbacks.expectedSamples = [&](std::size_t count) { samples.reserve(count); };
    // The bytes are appended as whole floats, so 4098 bytes add 1024 samples and the last two
    // bytes are dropped.
    callbacks.samples = [&](std::span<const std::uint8_t> bytes) {
        const std::size_t before = samples.size();
        samples.resize(before + bytes.size() / sizeof(float));
        std::memcpy(samples.data() + before, bytes.data(), bytes.size() / sizeof(float) * sizeof(float));
    };
    try {
        // A read failure in mid-file ends the samples there.
        AudioStreamDecoder::decode(file, AudioStreamDecoder::SampleFormat::Float32, callbacks);
    } catch (const AudioStreamDecoder::Error &error) {
        switch (error.failure()) {
        case AudioStreamDecoder::Failure::NoAudioTrack:
            throw VospelError(VospelAsrTexts::noAudioTrack);
        case AudioStreamDecoder::Failure::ReaderNotStarted:
            throw VospelError(VospelAsrTexts::readerNotStarted);
        case AudioStreamDecoder::Failure::UnreadableAudio:
            throw VospelError(VospelAsrTexts::unreadableAudio);
        }
        // A failure value outside the three cases passes on unchanged.
        throw;
    }
    return samples;
}
