// What the program makes for the person: a book exported to PDF and to Word, voice notes joined into one recording,
// and a dubbed video (through the plug-in, and through the ffmpeg program it falls back to).
#include "app/controllers/book_editing/book_export_controller.h"
#include "app/platform/files/file_opener.h"
#include "app/services/downloads/book_image_files.h"
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/secretary/device_ai_voice_audio_exporter.h"
#include "engine/application_paths.h"
#include "host/ai_voice_audio_export_bridge.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"
#include "plugins/zelmora_video_translate_plugin/src/desktop_ffmpeg_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/hybrid_media_tools.h"
#include "plugins/zelmora_video_translate_plugin/src/native_media_tools.h"
#include "tests/host/interrupted_writes/child_world.h"
#include "tests/host/interrupted_writes/interrupted_write_rows.h"
#include "tests/host/interrupted_writes/write_interruption.h"
#include "tests/support/fake_file_dialogs.h"
#include "tests/support/pcm16_wav_fixture.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Every name in the folder, hidden ones included.
QStringList entriesOf(const QString &folder)
{
    // Sorting by name gives the lists a fixed order that the checks can compare. Hidden names are
    // listed so that a leftover starting with a dot is seen too.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// --- a book exported to PDF or Word ---

class NoPictures final : public BookImageFiles {
public:
    QCoro::Task<bool> isImageDownloaded(QString) override { co_return false; }
    QString getLocalImagePath(const QString &) override { return {}; }
    // There is no co_ keyword here, so this is a plain function: it throws at the call itself,
    // before any task exists to be awaited.
    QCoro::Task<QString> downloadImage(QString) override { throw std::runtime_error("offline"); }
};

UserModel administrator()
{
    UserModel user;
    user.id = u"u1"_s;
    user.roles = {u"Admin"_s};
    return user;
}

// The reader's export for an administrator, over a book of a few hundred paragraphs, saving into Downloads.
struct Exports {
    enum class Kind { Pdf, Word };

    BookPdfExportService pdf {testPaths::source(u"."_s)};
    FakeFileDialogs dialogs;
    NoPictures pictures;
    QStringList errors;
    // Declared last because it is built from pdf and dialogs, and its callbacks reach pictures and
    // errors. Members are built in order and destroyed in reverse, so all of these outlive it.
    BookExportController controller;

    Exports()
        : controller({ChildWorld::clock(), pdf, GalleryExportService::instance(), dialogs, administrator(), QString(),
            ApplicationPaths::supportDirectory()})
    {
        // Two of the callbacks capture this, so an Exports must stay where it was built; a copy or
        // a move would leave them pointing at the old object.
        controller.attach(BookExportController::Reader {
            .book = [] { return BookModel {.id = u"b1"_s, .title = u"Ертегілер"_s}; },
            .segments =
                [] {
                    QList<Segment> segments;
                    // Every fortieth segment is a heading: i = 0, 40, 80 and so on up to 360,
                    // which makes 10 headings among 390 paragraphs.
                    for (int i = 0; i < 400; ++i) {
                        segments.append(Segment(SegmentFields {.type = i % 40 == 0 ? u"heading"_s : u"paragraph"_s,
                            .index = i,
                            .text = u"Ерте, ерте, ертеде, %1-ші ертегі: дала кең, көл терең, жол ұзақ еді."_s.arg(i)}));
                    }
                    return segments;
                },
            .typography =
                [] {
                    return std::pair {18.0, 1.6};
                },
            .useZaze = [] { return false; },
            .zazeTransform = [](const QString &text) { return text; },
            .imageFiles = [this]() -> BookImageFiles * { return &pictures; },
            .bookDirectory = [] { return ApplicationPaths::supportDirectory() + u"/books/b1"_s; },
            .showOptionsDialog = [](DocumentExportOptions remembered, bool)
                -> QCoro::Task<std::optional<DocumentExportOptions>> { co_return remembered; },
            .showMessage =
                [this](QString text, bool error) {
                    // Only messages flagged as errors are collected; the others are dropped, so an
                    // empty list means that the export reported no failure.
                    if (error)
                        errors.append(text);
                },
            .changed = [] {},
            .context = []() -> QWidget * { return nullptr; },
        });
    }

    static QString extension(Kind kind) { return kind == Kind::Pdf ? u".pdf"_s : u".docx"_s; }

    void run(ChildWorld &world, Kind kind)
    {
        if (kind == Kind::Pdf)
            world.run(controller.exportBookToPdf({}));
        else
            world.run(controller.exportBookToDocx({}));
        // Comparing the whole list, and not just its size, puts the text of an unexpected error
        // message into the test's output.
        EXPECT_EQ(errors, QStringList());
    }

    // The exports in Downloads, each whole (a PDF ends with its end-of-file marker, a Word file is a ZIP that ends
    // with its central directory); a file of another kind there fails.
    static QStringList wholeExports(ChildWorld &world, Kind kind)
    {
        QStringList names;
        for (const QString &name : entriesOf(world.downloads())) {
            const QByteArray bytes = ChildWorld::readFile(world.downloads() + u'/' + name);
            // The PDF is trimmed first because a line break may follow the %%EOF marker. A ZIP's
            // closing record is 22 bytes long when the archive has no comment, so its signature
            // must stand exactly 22 bytes before the end of the file.
            const bool whole = kind == Kind::Pdf ? bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF")
                                                 : bytes.startsWith("PK") && bytes.right(22).startsWith("PK\x05\x06");
            EXPECT_TRUE(name.endsWith(extension(kind)) && whole) << name.toStdString() << " is no whole export";
            // A broken file is reported but still listed, so the callers' counts include every
            // entry of the folder.
            names.append(name);
        }
        return names;
    }
};

// Builds the same row for either kind; kind is captured by value because the steps run long after
// this function has returned. Each step runs in a process of its own, so the first export reaches
// the later checks only through the folders and the bytes put aside with keep.
InterruptedWriteRow exportRow(const char *name, Exports::Kind kind)
{
    return {
        .name = name,
        .before =
            [kind](ChildWorld &world) {
                Exports().run(world, kind);
                const QStringList saved = Exports::wholeExports(world, kind);
                // The assertion leaves the lambda when it fails, so first() below is not called on
                // an empty list.
                ASSERT_EQ(saved.size(), 1);
                world.keep(u"export"_s, ChildWorld::readFile(world.downloads() + u'/' + saved.first()));
            },
        .heldPath = [](ChildWorld &world) { return world.downloads().toUtf8() + '/'; },
        .write = [kind](ChildWorld &world) { Exports().run(world, kind); },
        .afterKill =
            [kind](ChildWorld &world) {
                // Exactly one entry may be there after the kill. Any leftover of the killed export
                // in Downloads, under whatever name, makes the count wrong or fails the check for
                // wholeness.
                const QStringList saved = Exports::wholeExports(world, kind);
                ASSERT_EQ(saved.size(), 1) << saved.join(u' ').toStdString();
                // Compared inside EXPECT_TRUE so that a mismatch does not print two whole
                // documents.
                EXPECT_TRUE(ChildWorld::readFile(world.downloads() + u'/' + saved.first()) == world.kept(u"export"_s));
            },
        .afterWrite = [kind](ChildWorld &world) { EXPECT_EQ(Exports::wholeExports(world, kind).size(), 2); },
    };
}

// --- voice notes joined into one recording ---

class NoDesktop final : public FileOpener {
public:
    bool open(const QString &) override { return true; }
};

// The voice notes card's export: the host joins the notes, the file goes into Downloads.
void exportVoiceNotes(ChildWorld &world)
{
    // The bridge sits on the host's end and the exporter on its peer, so the two talk through this
    // messenger. It is declared first and therefore outlives both of them.
    BinaryMessenger host;
    AiVoiceAudioExportBridge bridge(host);
    NoDesktop desktop;
    const std::unique_ptr<AiVoiceAudioExporter> exporter
        = createVoiceAudioExporter(host.peer(), ChildWorld::clock(), GalleryExportService::instance(), desktop);
    QList<AiVoiceNote> notes;
    for (int i = 0; i < 2; ++i) {
        const QString path = world.home() + u"/.kept/note-%1.wav"_s.arg(i);
        // Each note is written once, by the run before the write. The later runs find the files
        // and join the same input. The last argument of the tone is 300 for the first note and 400
        // for the second, so the two differ.
        if (!QFile::exists(path))
            writePcm16Wav(path.toStdString(), pcm16Tone(20, 16000, 1, 300 + 100 * i), 16000);
        notes.append(AiVoiceNote {.id = QString::number(i), .path = path, .name = u"Жазба %1"_s.arg(i), .seconds = 20});
    }
    // The result of prepare is what share takes, so the first task has to be finished before the
    // second starts.
    const AiVoiceExportFile merged = world.run(exporter->prepare(notes));
    world.run(exporter->share(merged, {}));
    // Shut down only after both tasks have ended, since they may still need the messenger until
    // then.
    host.shutdown();
}

// The recordings in Downloads, each a whole WAV of both notes.
QStringList wholeRecordings(ChildWorld &world)
{
    QStringList names;
    for (const QString &name : entriesOf(world.downloads())) {
        const Pcm16WavFile wav = readPcm16Wav((world.downloads() + u'/' + name).toStdString());
        // The header counts as 44 bytes, so a recording with 1000 bytes of sound has to be a file
        // of exactly 1044 bytes. A shorter or longer file fails.
        EXPECT_TRUE(
            name.endsWith(u".wav"_s) && wav.sampleRate > 0 && wav.dataSize > 0 && wav.fileSize == 44 + wav.dataSize)
            << name.toStdString() << " is no whole recording";
        names.append(name);
    }
    return names;
}

// Follows the same plan as the document exports: one recording is made and its bytes kept, the
// second is killed, the first must still be the only one and unchanged, and the repeated export
// must add a second file beside it.
InterruptedWriteRow voiceNotesRow()
{
    return {
        .name = "VoiceNoteExport",
        .before =
            [](ChildWorld &world) {
                exportVoiceNotes(world);
                const QStringList saved = wholeRecordings(world);
                ASSERT_EQ(saved.size(), 1);
                world.keep(u"recording"_s, ChildWorld::readFile(world.downloads() + u'/' + saved.first()));
            },
        .heldPath = [](ChildWorld &world) { return world.downloads().toUtf8() + '/'; },
        .write = [](ChildWorld &world) { exportVoiceNotes(world); },
        .afterKill =
            [](ChildWorld &world) {
                const QStringList saved = wholeRecordings(world);
                ASSERT_EQ(saved.size(), 1) << saved.join(u' ').toStdString();
                // The bytes must equal those of the earlier recording, which shows that the killed
                // export did not touch it.
                EXPECT_TRUE(
                    ChildWorld::readFile(world.downloads() + u'/' + saved.first()) == world.kept(u"recording"_s));
            },
        .afterWrite = [](ChildWorld &world) { EXPECT_EQ(wholeRecordings(world).size(), 2); },
    };
}

// --- a dubbed video ---

QString dubFolder()
{
    // Only names the folder; assemble creates it. The held path of both dub rows is built from the
    // same function, so the armed text and the place of the output agree.
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + u"/VideoDub"_s;
}

QString dubbed(const QString &jobId)
{
    // The checks below spell this name out: job-1 gives dubbed_job-1.mp4.
    return dubFolder() + u"/dubbed_"_s + jobId + u".mp4"_s;
}

// The video the person picked and the dubbed sound the assembly lays under it, made once per row.
std::pair<QString, QString> dubSources(ChildWorld &world)
{
    const QString clip = world.home() + u"/.kept/dala.mp4"_s;
    const QString wav = world.home() + u"/.kept/dubbed.wav"_s;
    // The clip stands for both files: once it exists, the sound is taken to be there too. The run
    // before the write makes them, so the killed run does not need a working ffmpeg for its
    // sources. They lie outside the dub folder and so are not held by the armed path.
    if (!QFile::exists(clip)) {
        QProcess make;
        // Makes 3 seconds of test picture at 10 frames a second, 30 frames in all, with a 330 Hz
        // tone as the original sound. Only errors are logged, so the stderr printed on failure
        // holds just the reason.
        make.start(u"ffmpeg"_s,
            {u"-y"_s, u"-loglevel"_s, u"error"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"testsrc=size=160x120:rate=10:duration=3"_s, u"-f"_s, u"lavfi"_s, u"-i"_s,
                u"sine=frequency=330:sample_rate=48000:duration=3"_s, u"-c:v"_s, u"libx264"_s, u"-preset"_s,
                u"ultrafast"_s, u"-pix_fmt"_s, u"yuv420p"_s, u"-c:a"_s, u"aac"_s, clip});
        EXPECT_TRUE(make.waitForFinished(60000) && make.exitCode() == 0) << make.readAllStandardError().toStdString();
        writePcm16Wav(wav.toStdString(), pcm16Tone(3, 24000), 24000);
    }
    return {clip, wav};
}

// The final assembly's step that lays the dubbed sound under the video.
void assemble(ChildWorld &world, MediaTools &media, const QString &jobId)
{
    const auto [clip, wav] = dubSources(world);
    // The folder has to exist before remux is given an output path in it. mkpath also succeeds
    // when the folder is already there, as in the second assembly.
    QDir().mkpath(dubFolder());
    world.run(media.ensureReady(std::nullopt, {}));
    // remux must return the very path it was asked to write; a result under some other name fails
    // here.
    EXPECT_EQ(world.run(media.remux(clip, wav, dubbed(jobId), {})), dubbed(jobId));
}

// Through the plug-in, as the program does first.
void assembleThroughThePlugin(ChildWorld &world, const QString &jobId)
{
    BinaryMessenger host;
    ZelmoraVideoTranslatePlugin plugin(host);
    // The tools that speak to the plug-in come first and the ffmpeg program second. The plug-in is
    // built on the host's end before anything is sent from the peer.
    HybridMediaTools media(
        std::make_unique<NativeMediaTools>(host.peer()), std::make_unique<DesktopFfmpegMediaTools>());
    assemble(world, media, jobId);
    host.shutdown();
}

// The dubbed videos in the folder. Every one under a final name is whole: it names its job and the plug-in reads
// it for about 3 s. A part file a kill left there is named as one until the next assembly of its job.
QStringList wholeVideos(ChildWorld &world, bool partsAllowed)
{
    BinaryMessenger host;
    ZelmoraVideoTranslatePlugin plugin(host);
    NativeMediaTools probe(host.peer());
    QStringList names;
    for (const QString &name : entriesOf(dubFolder())) {
        // Any name containing .part is passed over, but only when the caller allows it, which is
        // right after a kill. In the check after the repeated write such a file is probed and
        // listed like the rest.
        if (partsAllowed && name.contains(u".part"_s))
            continue;
        double seconds = 0;
        try {
            // A file that cannot be read makes the probe throw. The length then stays 0 and fails
            // the range check below, so the loop goes on and reports every bad file by name.
            seconds = world.run(probe.probeDurationSeconds(dubFolder() + u'/' + name));
        } catch (const std::exception &) {
        }
        // The clip and its sound both last 3 s, so a length strictly between 2.5 and 3.5 s is
        // accepted.
        EXPECT_TRUE(name.startsWith(u"dubbed_"_s) && name.endsWith(u".mp4"_s) && seconds > 2.5 && seconds < 3.5)
            << name.toStdString() << " is no whole video (" << seconds << " s)";
        names.append(name);
    }
    host.shutdown();
    return names;
}

void expectEarlierDubWhole(ChildWorld &world)
{
    EXPECT_TRUE(ChildWorld::readFile(dubbed(u"job-1"_s)) == world.kept(u"video"_s));
    // The second job may have left only a part file. A dubbed_job-2.mp4 at this point, even one
    // that plays, would make the list differ and fail.
    EXPECT_EQ(wholeVideos(world, true), QStringList {u"dubbed_job-1.mp4"_s});
}

void expectBothDubsWhole(ChildWorld &world)
{
    // Parts are not allowed here, so one still lying in the folder adds a name to the list and
    // fails the comparison. The order is fixed because the entries are sorted by name.
    EXPECT_EQ(wholeVideos(world, false), (QStringList {u"dubbed_job-1.mp4"_s, u"dubbed_job-2.mp4"_s}));
}

// The two assemblies use different jobs, so the killed one has its own output name and the earlier
// video can be compared byte for byte.
InterruptedWriteRow dubRow()
{
    return {
        .name = "DubAssembly",
        .before =
            [](ChildWorld &world) {
                assembleThroughThePlugin(world, u"job-1"_s);
                world.keep(u"video"_s, ChildWorld::readFile(dubbed(u"job-1"_s)));
            },
        .heldPath = [](ChildWorld &) { return dubFolder().toUtf8() + '/'; },
        .write = [](ChildWorld &world) { assembleThroughThePlugin(world, u"job-2"_s); },
        .afterKill = expectEarlierDubWhole,
        .afterWrite = expectBothDubsWhole,
    };
}

// An ffmpeg that writes the first bytes of its output, says so where the test hears it, and stops there.
const char kStoppedFfmpeg[] = R"sh(#!/bin/sh
if [ "$1" = "-version" ]; then echo "ffmpeg version 6.0-stopped"; exit 0; fi
for a in "$@"; do last="$a"; done
head -c 4096 /dev/urandom > "$last"
printf '%s%s\n' "$ANNOUNCEMENT" "$last" > "$ANNOUNCE_TO"
exec sleep 600
)sh";

InterruptedWriteRow dubFallbackRow()
{
    // The ffmpeg program runs outside this process, where no write is held: the killed run uses an ffmpeg that
    // stops half way by itself.
    return {
        .name = "DubAssemblyThroughFfmpeg",
        .before =
            [](ChildWorld &world) {
                DesktopFfmpegMediaTools ffmpeg;
                assemble(world, ffmpeg, u"job-1"_s);
                world.keep(u"video"_s, ChildWorld::readFile(dubbed(u"job-1"_s)));
            },
        .heldPath = [](ChildWorld &) { return dubFolder().toUtf8() + '/'; },
        .write =
            [](ChildWorld &world) {
                // Only the killed run takes the script below; the run that makes the write again
                // uses the regular ffmpeg.
                if (!world.isKilledRun()) {
                    DesktopFfmpegMediaTools ffmpeg;
                    assemble(world, ffmpeg, u"job-2"_s);
                    return;
                }
                // The script takes its last argument as the output file, which is where an ffmpeg
                // command line names it. The path is already armed at this point, but this file
                // lies outside the dub folder, so writing it is not held.
                const QString program = world.home() + u"/.kept/ffmpeg"_s;
                QFile script(program);
                ASSERT_TRUE(script.open(QIODevice::WriteOnly));
                script.write(kStoppedFfmpeg);
                // Closing flushes what QFile has buffered, so the script is complete on disk
                // before anything starts it.
                script.close();
                script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                qputenv("ANNOUNCEMENT", writeInterruption::kAnnouncement);
                // Names this process's own standard output, which the test reads, for example
                // /proc/1234/fd/1 for process 1234. The script's own output may go to whoever
                // started it. Both variables are set before the tools start the script, because a
                // child gets its environment when it starts.
                qputenv("ANNOUNCE_TO", "/proc/" + QByteArray::number(::getpid()) + "/fd/1");
                DesktopFfmpegMediaTools ffmpeg({program});
                // This is not expected to return: the script sleeps for 600 s, longer than the 120
                // s limit of a run, and the test kills the whole process group, script included,
                // once it reads the announcement.
                assemble(world, ffmpeg, u"job-2"_s);
            },
        .afterKill = expectEarlierDubWhole,
        .afterWrite = expectBothDubsWhole,
    };
}

} // namespace

std::vector<InterruptedWriteRow> exportRows()
{
    // The names in these rows become the names of test cases and the keys by which a child process
    // finds its row. They must be unique among all the rows and hold only letters, digits and
    // underscores.
    return {exportRow("PdfExport", Exports::Kind::Pdf), exportRow("WordExport", Exports::Kind::Word), voiceNotesRow(),
        dubRow(), dubFallbackRow()};
}
