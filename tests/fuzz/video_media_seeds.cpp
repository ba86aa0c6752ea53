// Writes small media files of the containers users pick, each behind the byte that gives its extension: a WAV
// tone made here and, when the ffmpeg program is there, clips with a picture and a tone, a picture alone and
// sound alone in the compressed formats, as the plug-in media fuzzer's corpus. Each stays under the fuzzer's
// input length.
#include "tests/fuzz/fuzz_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>
#include <cmath>

namespace {

// Exclusive limit on a clip's own length: the longest one accepted is 65535 bytes, which with the
// extension byte in front makes an input of 65536.
constexpr int kMaxLength = 65536;

// Extension indices of the fuzzer's table.
enum Extension : char { mp4, mkv, webm, mov, avi, m4a, mp3, wav, ts, flv, ogg };

// Returns a complete mono 16-bit PCM WAV. The samples are made before the header because two
// header fields need their size. At 16000 Hz, 1600 frames give 3200 sample bytes, or 0.1 s.
QByteArray wavTone(int rate, int frames)
{
    QByteArray samples;
    for (int i = 0; i < frames; ++i) {
        // The peak of 16000 fits a qint16, so the cast cannot overflow.
        const qint16 s = qToLittleEndian(qint16(std::sin(i * 0.05) * 16000));
        samples.append(reinterpret_cast<const char *>(&s), 2);
    }
    QByteArray out("RIFF");
    const auto u32 = [&out](quint32 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&v), 4);
    };
    const auto u16 = [&out](quint16 v) {
        v = qToLittleEndian(v);
        out.append(reinterpret_cast<const char *>(&v), 2);
    };
    // The RIFF size leaves out its own tag and size field, so the 44-byte header counts as 36:
    // 3200 sample bytes give 3236.
    u32(quint32(36 + samples.size()));
    out.append("WAVEfmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(quint32(rate));
    u32(quint32(rate * 2));
    u16(2);
    u16(16);
    out.append("data");
    u32(quint32(samples.size()));
    return out + samples;
}

// Returns the bytes of one clip encoded by ffmpeg, or an empty array when the program fails, takes
// over a minute, or writes too much.
QByteArray made(const QString &ffmpeg, const QString &dir, const char *name, const QStringList &arguments)
{
    // No output format is among the arguments, so ffmpeg picks the container from this name's
    // extension.
    const QString path = dir + QStringLiteral("/.") + QString::fromLatin1(name);
    QProcess process;
    process.start(ffmpeg,
        QStringList {
            QStringLiteral("-nostdin"), QStringLiteral("-loglevel"), QStringLiteral("error"), QStringLiteral("-y")}
            + arguments + QStringList {path});
    QByteArray bytes;
    if (process.waitForFinished(60000) && process.exitCode() == 0) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
    }
    // Removed after a failure too, so that no partial clip stays in the corpus folder.
    QFile::remove(path);
    return bytes.size() < kMaxLength ? bytes : QByteArray();
}

} // namespace

int main(int argc, char **argv)
{
    // These two need no ffmpeg. The second is the extension byte alone, which stands for an empty
    // mp4 file.
    QList<QByteArray> inputs {QByteArray(1, wav) + wavTone(16000, 1600), QByteArray(1, mp4)};
    const QString ffmpeg = QStandardPaths::findExecutable(QStringLiteral("ffmpeg"));
    if (argc == 2 && !ffmpeg.isEmpty()) {
        const QString dir = QString::fromLocal8Bit(argv[1]);
        // Five frames a second for 0.6 s make three pictures.
        const QStringList picture {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc=size=32x24:rate=5:duration=0.6")};
        const QStringList tone {QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:sample_rate=16000:duration=0.6")};
        const QStringList x264 {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-preset"),
            QStringLiteral("ultrafast"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")};
        const QStringList aac {
            QStringLiteral("-c:a"), QStringLiteral("aac"), QStringLiteral("-b:a"), QStringLiteral("24k")};
        // Inputs come before codec options in each list, because ffmpeg applies an option to the
        // next file named. Where no codec is given, as for the mp3, ffmpeg takes the container's
        // default.
        const struct {
            Extension extension;
            const char *name;
            QStringList arguments;
        } clips[] = {
            {mp4, "a.mp4", picture + tone + x264 + aac},
            {mov, "a.mov", picture + tone + x264 + aac},
            {mkv, "a.mkv", picture + tone + x264 + QStringList {QStringLiteral("-c:a"), QStringLiteral("libopus")}},
            {webm, "a.webm",
                picture + tone
                    + QStringList {QStringLiteral("-c:v"), QStringLiteral("libvpx"), QStringLiteral("-c:a"),
                        QStringLiteral("libvorbis")}},
            {avi, "a.avi", picture + tone + QStringList {QStringLiteral("-c:v"), QStringLiteral("mpeg4")}},
            {ts, "a.ts", picture + tone + x264 + aac},
            {flv, "a.flv", picture + tone + x264 + aac},
            {mp4, "silent.mp4", picture + x264},
            {m4a, "a.m4a", tone + aac},
            {mp3, "a.mp3", tone},
            {ogg, "a.ogg", tone + QStringList {QStringLiteral("-c:a"), QStringLiteral("libvorbis")}},
        };
        for (const auto &clip : clips) {
            const QByteArray bytes = made(ffmpeg, dir, clip.name, clip.arguments);
            // A clip that could not be made is skipped, so an ffmpeg without one of the encoders
            // only gives a smaller corpus.
            if (!bytes.isEmpty())
                inputs << QByteArray(1, clip.extension) + bytes;
        }
    }
    return fuzz::seedMain(argc, argv, "video_media_seeds DIR", inputs);
}
