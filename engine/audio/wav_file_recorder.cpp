/*
 * Decodes the whole source into memory when recording starts, then hands it to the tap in pieces,
 * with m_fed marking how much has gone.
 */
#include "engine/audio/wav_file_recorder.h"

#include "engine/audio/audio_stream_decoder.h"

#include <algorithm>
#include <cstring>

WavFileRecorder::WavFileRecorder(std::filesystem::path source)
    : m_source(std::move(source))
{
}

bool WavFileRecorder::record(const std::filesystem::path &file, double maxSeconds)
{
    m_samples.clear();
    AudioStreamDecoder::Callbacks callbacks;
    callbacks.samples = [&](std::span<const std::uint8_t> bytes) {
        const std::size_t before = m_samples.size();
        m_samples.resize(before + bytes.size() / 2);
        std::memcpy(m_samples.data() + before, bytes.data(), bytes.size() / 2 * 2);
    };
    try {
        AudioStreamDecoder::decode(m_source, AudioStreamDecoder::SampleFormat::Int16, callbacks);
    } catch (const AudioStreamDecoder::Error &) {
        return false;
    }
    m_fed = 0;
    // Opened only once decoding has worked, so a source that fails to decode leaves the output
    // file untouched.
    m_recording = m_tap.open(file, maxSeconds);
    return m_recording;
}

float WavFileRecorder::updateMetersAndAveragePower()
{
    feed(kSamplesPerTick);
    return m_tap.takeAveragePowerDb();
}

void WavFileRecorder::stop()
{
    // Must come before the close and while m_recording is still set, or feed would drop the rest.
    feed(m_samples.size());
    m_tap.close();
    m_recording = false;
}

void WavFileRecorder::feed(std::size_t count)
{
    if (!m_recording)
        return;
    // With 8000 samples, the ticks take 3200, 3200 and 1600, then nothing.
    const std::size_t taken = std::min(count, m_samples.size() - m_fed);
    m_tap.append(std::span<const std::int16_t>(m_samples.data() + m_fed, taken));
    m_fed += taken;
}
