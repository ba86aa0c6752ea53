#include "engine/audio/pcm16_mono_converter.h"

#include <gtest/gtest.h>
#include <vector>

// Fixed fault: the resampler's held-back samples were never drained, so a recording lost its last milliseconds.
TEST(Pcm16MonoConverter, FlushHandsOutWhatTheResamplerHeldBack)
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Float);
    Pcm16MonoConverter converter(format);
    ASSERT_TRUE(converter.isValid());

    // One second of a quiet tone, in 100 ms pieces.
    std::size_t out = 0;
    for (int piece = 0; piece < 10; ++piece) {
        std::vector<float> samples(4800 * 2, 0.25f);
        const QByteArray bytes(reinterpret_cast<const char *>(samples.data()), qsizetype(samples.size() * 4));
        out += converter.convert(bytes).size();
    }
    const std::size_t held = converter.flush().size();
    EXPECT_GT(held, 0u);
    EXPECT_NEAR(double(out + held), 16000.0, 2.0);
    EXPECT_TRUE(converter.flush().empty());
}
