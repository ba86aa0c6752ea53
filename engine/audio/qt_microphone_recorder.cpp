#include "engine/audio/qt_microphone_recorder.h"

#include <QAudioSource>
#include <QIODevice>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

// Turns the device's interleaved samples into 16 kHz mono 16-bit.
class QtMicrophoneRecorder::Converter {
public:
    explicit Converter(const QAudioFormat &format)
        : m_bytesPerFrame(format.bytesPerFrame())
    {
        AVSampleFormat input = AV_SAMPLE_FMT_NONE;
        switch (format.sampleFormat()) {
        case QAudioFormat::UInt8:
            input = AV_SAMPLE_FMT_U8;
            break;
        case QAudioFormat::Int16:
            input = AV_SAMPLE_FMT_S16;
            break;
        case QAudioFormat::Int32:
            input = AV_SAMPLE_FMT_S32;
            break;
        case QAudioFormat::Float:
            input = AV_SAMPLE_FMT_FLT;
            break;
        default:
            return;
        }
        AVChannelLayout in {};
        av_channel_layout_default(&in, std::max(format.channelCount(), 1));
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        if (swr_alloc_set_opts2(&m_swr, &mono, AV_SAMPLE_FMT_S16, 16000, &in, input, format.sampleRate(), 0, nullptr)
                < 0
            || swr_init(m_swr) < 0)
            swr_free(&m_swr);
        av_channel_layout_uninit(&in);
    }
    ~Converter() { swr_free(&m_swr); }

    bool isValid() const { return m_swr && m_bytesPerFrame > 0; }
    int bytesPerFrame() const { return m_bytesPerFrame; }

    std::span<const std::int16_t> convert(const QByteArray &bytes)
    {
        const int frames = int(bytes.size() / m_bytesPerFrame);
        const int room = swr_get_out_samples(m_swr, frames);
        m_output.resize(std::size_t(std::max(room, 0)));
        if (room <= 0)
            return {};
        auto *out = reinterpret_cast<std::uint8_t *>(m_output.data());
        const auto *in = reinterpret_cast<const std::uint8_t *>(bytes.constData());
        const int written = swr_convert(m_swr, &out, room, &in, frames);
        return std::span<const std::int16_t>(m_output.data(), std::size_t(std::max(written, 0)));
    }

private:
    SwrContext *m_swr = nullptr;
    int m_bytesPerFrame = 0;
    std::vector<std::int16_t> m_output;
};

QtMicrophoneRecorder::QtMicrophoneRecorder(QAudioDevice device)
    : m_device(std::move(device))
{
}

QtMicrophoneRecorder::~QtMicrophoneRecorder()
{
    stop();
}

bool QtMicrophoneRecorder::record(const std::filesystem::path &file, double maxSeconds)
{
    if (m_device.isNull())
        return false;
    QAudioFormat wanted;
    wanted.setSampleRate(16000);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    const QAudioFormat format = m_device.isFormatSupported(wanted) ? wanted : m_device.preferredFormat();
    if (format != wanted) {
        m_converter = std::make_unique<Converter>(format);
        if (!m_converter->isValid())
            return false;
    }
    if (!m_tap.open(file, maxSeconds))
        return false;
    m_source = std::make_unique<QAudioSource>(m_device, format);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        stop();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return false;
    }
    QObject::connect(m_input, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); });
    return true;
}

float QtMicrophoneRecorder::updateMetersAndAveragePower()
{
    readAvailable();
    return m_tap.takeAveragePowerDb();
}

void QtMicrophoneRecorder::stop()
{
    if (m_source) {
        readAvailable();
        m_source->stop();
        m_source.reset();
        m_input = nullptr;
        m_pending.clear();
    }
    m_tap.close();
}

void QtMicrophoneRecorder::readAvailable()
{
    if (!m_input)
        return;
    m_pending += m_input->readAll();
    // Whole frames only: a read may end inside one, whose rest comes with the next.
    const qsizetype frameBytes = m_converter ? m_converter->bytesPerFrame() : 2;
    const qsizetype whole = m_pending.size() / frameBytes * frameBytes;
    if (whole == 0)
        return;
    const QByteArray bytes = m_pending.left(whole);
    m_pending.remove(0, whole);
    if (m_converter) {
        m_tap.append(m_converter->convert(bytes));
    } else {
        m_tap.append(std::span<const std::int16_t>(
            reinterpret_cast<const std::int16_t *>(bytes.constData()), std::size_t(bytes.size()) / 2));
    }
}
