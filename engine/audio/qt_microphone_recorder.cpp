/*
 * Captures microphone sound through QAudioSource and feeds it to the tap, which writes and meters
 * it. Bytes arrive on readyRead, on a meter reading or on stop; all three go through
 * readAvailable, which cuts them to whole frames and converts them if the device uses another
 * format.
 */
#include "engine/audio/qt_microphone_recorder.h"

#include "engine/audio/pcm16_mono_converter.h"

#include <QAudioSource>
#include <QIODevice>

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
        m_converter = std::make_unique<Pcm16MonoConverter>(format);
        if (!m_converter->isValid())
            return false;
    }
    if (!m_tap.open(file, maxSeconds))
        return false;
    m_source = std::make_unique<QAudioSource>(m_device, format);
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        // Stopping closes the file before it is removed, so a failed start leaves no empty
        // recording behind.
        stop();
        std::error_code ignored;
        std::filesystem::remove(file, ignored);
        return false;
    }
    // The source is the context object, so the connection ends when stop destroys it.
    QObject::connect(m_input, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); });
    return true;
}

float QtMicrophoneRecorder::updateMetersAndAveragePower()
{
    // Reads first, so that the level includes sound that has arrived but has not been signalled
    // yet.
    readAvailable();
    return m_tap.takeAveragePowerDb();
}

void QtMicrophoneRecorder::stop()
{
    if (m_source) {
        // The order matters: pending input must pass through the converter before its flush, and
        // both need the tap still open.
        readAvailable();
        // The resampler still holds the last few milliseconds.
        if (m_converter)
            m_tap.append(m_converter->flush());
        m_source->stop();
        m_source.reset();
        m_input = nullptr;
        m_pending.clear();
    }
    m_converter.reset(); // the next recording picks its own
    m_tap.close();
}

void QtMicrophoneRecorder::readAvailable()
{
    if (!m_input)
        return;
    m_pending += m_input->readAll();
    // Whole frames only: a read may end inside one, whose rest comes with the next.
    const qsizetype frameBytes = m_converter ? m_converter->bytesPerFrame() : 2;
    // With 4-byte frames, 10 pending bytes give 8 to take now, and 2 stay for the next read.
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
