// Writes a tenth of a second of sound as WAV in several sample formats and layouts, and, when the ffmpeg program
// is there, the same sound in the compressed formats users pick, as the audio decoding fuzzer's corpus.
#include "tests/fuzz/fuzz_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>

namespace {

// A WAV file of `frames` frames of a tone: format 1 (integer PCM) or 3 (float), `bits` per sample.
QByteArray wav(int rate, int channels, int bits, int format, int frames)
{
    QByteArray samples;
    // The index runs over samples, not frames, so channels are interleaved and each takes the next
    // point of one sine.
    for (int i = 0; i < frames * channels; ++i) {
        // Half amplitude keeps every sample in range: at most about 16383 in 16 bits, and about 64
        // to 191 in the unsigned 8-bit form centred on 128.
        const double value = std::sin(i * 0.05) * 0.5;
        if (format == 3) {
            const float f = float(value);
            samples.append(reinterpret_cast<const char *>(&f), 4);
        } else if (bits == 8) {
            samples.append(char(quint8(128 + value * 127)));
        } else {
            // Every integer depth other than 8 is written as two bytes, so bits has to be 16 here,
            // and 32 for float, or the header would not match the data.
            const qint16 s = qToLittleEndian(qint16(value * 32767));
            samples.append(reinterpret_cast<const char *>(&s), 2);
        }
    }
    QByteArray out;
    const auto u32 = [&out](quint32 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&v), 4);
    };
    const auto u16 = [&out](quint16 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&v), 2);
    };
    out.append("RIFF");
    // A RIFF size leaves out the first 8 bytes: 44 header bytes less 8 is 36, so 1600 mono 16-bit
    // frames give 36 + 3200 = 3236.
    u32(quint32(36 + samples.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(quint16(format));
    u16(quint16(channels));
    u32(quint32(rate));
    // Bytes per second, then bytes per frame: 44100 Hz stereo at 16 bits gives 176400 and 4.
    u32(quint32(rate * channels * bits / 8));
    u16(quint16(channels * bits / 8));
    u16(quint16(bits));
    out.append("data");
    u32(quint32(samples.size()));
    return out + samples;
}

// Gives empty bytes for a missing program, a failed start, a run over 60 seconds, a non-zero exit
// or an unreadable target, so the caller can leave that format out.
QByteArray converted(const QString &ffmpeg, const QString &source, const QString &target, const QStringList &codec)
{
    if (ffmpeg.isEmpty())
        return {};
    QProcess process;
    process.start(ffmpeg,
        QStringList {QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"),
            QStringLiteral("-y"), QStringLiteral("-i"), source}
            + codec + QStringList {target});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    QFile file(target);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    // The last input has no frames: a 44-byte header and nothing after it.
    QList<QByteArray> inputs {wav(16000, 1, 16, 1, 1600), wav(44100, 2, 16, 1, 441), wav(8000, 1, 8, 1, 800),
        wav(22050, 6, 32, 3, 220), wav(16000, 1, 16, 1, 0)};
    if (argc == 2) {
        const QString dir = QString::fromLocal8Bit(argv[1]);
        const QString source = dir + QStringLiteral("/.source.wav");
        QFile file(source);
        if (file.open(QIODevice::WriteOnly) && file.write(inputs[1]) == inputs[1].size()) {
            // Closing flushes the sound to the file before ffmpeg, a separate process, opens it.
            file.close();
            const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
            const struct {
                const char *name;
                QStringList codec;
            } targets[]
                = {{"a.mp3", {}}, {"a.ogg", {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}}, {"a.flac", {}},
                    {"a.m4a", {}}, {"a.opus", {}}, {"a.mka", {QStringLiteral("-c:a"), QStringLiteral("pcm_s24le")}}};
            for (const auto &target : targets) {
                const QString path = dir + QStringLiteral("/.") + QString::fromLatin1(target.name);
                const QByteArray bytes = converted(ffmpeg, source, path, target.codec);
                // Removed even after a failed conversion, which may leave part of a file; the
                // bytes are already in memory.
                QFile::remove(path);
                if (!bytes.isEmpty())
                    inputs << bytes;
            }
            QFile::remove(source);
        }
    }
    return fuzz::seedMain(argc, argv, "audio_decode_seeds DIR", inputs);
}
