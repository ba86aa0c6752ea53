/*
 * Checks how voice notes become one exportable audio file: a lone audio note is handed over in
 * place, while a video note or several notes are merged by a fake native host and end up in an
 * export folder. Tests that touch files build their own fixture, so the temporary folder, fake
 * clock and host record are never shared. The order within a test matters: notes are written and
 * the host's merge reply is set before the export task runs. Expected names are worked out from
 * the same clock that the exporter reads.
 */
#include "app/services/downloads/gallery_export_service.h"
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/services/secretary/device_ai_voice_audio_exporter.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_desktop_layers.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"
#include "tests/support/voice_hosts.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Member order matters here: the exporter is built from the host, clock, downloads and opener, and
// the export path from the temporary folder, so those must be declared first. The export folder
// itself is not created, which lets a test see whether the exporter made it.
struct ExportFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    GalleryExportService downloads {clock};
    FakeFileOpener opener;
    VoiceAudioHost host;
    QString exports = scratch.filePath(u"exports"_s);
    DeviceAiVoiceAudioExporter exporter {host.appEnd(), clock, downloads, opener, exports};

    // The file closes when the function returns, so its full size is on disk before a caller reads
    // it. Zero bytes gives an existing but empty file.
    QString writeFile(const QString &name, qsizetype bytes) const
    {
        const QString path = scratch.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'a'));
        return path;
    }
    AiVoiceNote note(const QString &name, qsizetype bytes, bool fromVideo = false) const
    {
        AiVoiceNote made;
        made.id = name;
        made.path = writeFile(name, bytes);
        made.fromVideo = fromVideo;
        return made;
    }
    // The host writes its output of the given size and answers with its path.
    void mergeInto(qsizetype bytes)
    {
        // The file is written when the host is called, not when this is set up, so native.wav
        // cannot exist before a merge. The lambda keeps the fixture's address, so the fixture must
        // stay in place.
        host.merge = [this, bytes](MethodResult &result) {
            result.success(EncodableMap {{"path", writeFile(u"native.wav"_s, bytes).toStdString()}, {"duration", 1.0}});
        };
    }
    // Reads the clock at the moment of the call, so it matches an export name only while the clock
    // stands where it stood when that name was made.
    QString stamp() const { return clock.nowLocal().toString(u"yyyyMMddHHmmsszzz"_s); }
    AiVoiceExportFile prepare(QList<AiVoiceNote> notes) { return runTask(clock, exporter.prepare(std::move(notes))); }
};

TEST(DeviceAiVoiceAudioExporter, SharesOneAudioNoteAsItIs)
{
    ExportFixture f;
    const AiVoiceNote note = f.note(u"note.M4A"_s, 10);
    EXPECT_EQ(f.prepare({note}),
        (AiVoiceExportFile {note.path, u"Zelmora_audio_"_s + f.stamp() + u".m4a"_s, u"audio/mp4"_s}));
    // The stamp ends at milliseconds and the microseconds follow it as 123. The first name shows
    // that nothing is added when they are zero.
    f.clock.advance(123us);
    EXPECT_EQ(f.prepare({note}).name, u"Zelmora_audio_"_s + f.stamp() + u"123.m4a"_s);
    EXPECT_TRUE(f.host.methods.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(f.exports));
}

TEST(DeviceAiVoiceAudioExporter, KnowsTheAudioTypes)
{
    const struct {
        const char *extension;
        const char *mime;
    } rows[] = {{".wav", "audio/wav"}, {".MP3", "audio/mpeg"}, {".opus", "audio/ogg"}, {".aiff", "audio/aiff"},
        {".caf", "audio/x-caf"}, {".txt", "application/octet-stream"}, {"", "application/octet-stream"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.extension);
        // The extension is passed with its dot and matched without regard to case. An unknown or
        // empty one falls back to the general binary type.
        EXPECT_EQ(DeviceAiVoiceAudioExporter::mime(QString::fromUtf8(row.extension)), QString::fromUtf8(row.mime));
    }
}

TEST(DeviceAiVoiceAudioExporter, MergesAVideoNoteAndClearsOldExports)
{
    ExportFixture f;
    QDir().mkpath(f.exports);
    const auto aged = [&f](const QString &name, std::chrono::hours age) {
        const QString path = f.exports + u'/' + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The age is set against the fake clock, because the exporter's clean-up measures by that
        // clock and not by the machine's time. The file must still be open for its time to be
        // changed.
        file.setFileTime(
            f.clock.nowUtc().addSecs(-std::chrono::seconds(age).count()), QFileDevice::FileModificationTime);
        return path;
    };
    const QString twoDaysOld = aged(u"old.wav"_s, 48h);
    const QString hourOld = aged(u"recent.wav"_s, 1h);
    f.mergeInto(100);

    // One note would normally be shared as it is; the video flag alone sends it through the merge.
    const AiVoiceNote video = f.note(u"clip.mp4"_s, 10, true);
    const AiVoiceExportFile merged = f.prepare({video});
    const QString name = u"Zelmora_merged_"_s + f.stamp() + u".wav"_s;
    EXPECT_EQ(merged, (AiVoiceExportFile {f.exports + u'/' + name, name, u"audio/wav"_s}));
    EXPECT_EQ(QFileInfo(merged.path).size(), 100);
    // The host's output must be gone from its first place after the export, while the user's own
    // recording stays.
    EXPECT_FALSE(QFile::exists(f.scratch.filePath(u"native.wav"_s)));
    EXPECT_TRUE(QFile::exists(video.path));
    EXPECT_EQ(f.host.mergeArguments["paths"], EncodableValue(EncodableList {video.path.toStdString()}));
    // The age limit lies somewhere between these two files: 48 hours is removed, 1 hour is kept.
    EXPECT_FALSE(QFile::exists(twoDaysOld));
    EXPECT_TRUE(QFile::exists(hourOld));
}

TEST(DeviceAiVoiceAudioExporter, FailsWithItsOwnTextsAndLeavesNoTarget)
{
    // A null merge keeps the default reply of a 44-byte file, which counts as a header with no
    // sound after it. The empty note sits second in the list, so checking the first note alone
    // would not catch it.
    const struct {
        const char *name;
        qsizetype noteBytes;
        std::function<void(MethodResult &)> merge;
        const char *message;
    } rows[] = {
        {"emptyNote", 0, nullptr, "Аудио жазба табылмады."},
        {"headerOnly", 10, nullptr, "Біріктірілген аудио бос."},
        {"noPath", 10,
            [](MethodResult &result) {
                result.success(EncodableMap {{"duration", 1.0}});
            },
            "Біріктірілген аудио дайындалмады."},
        {"nativeFailure", 10, [](MethodResult &result) { result.error("audio_export", "файл оқылмады"); },
            "PlatformException(audio_export, файл оқылмады)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ExportFixture f;
        f.mergeInto(44);
        if (row.merge)
            f.host.merge = row.merge;
        const QList<AiVoiceNote> notes {f.note(u"a.wav"_s, 10), f.note(u"b.wav"_s, row.noteBytes)};
        try {
            f.prepare(notes);
            ADD_FAILURE() << "prepared";
        } catch (const std::exception &error) {
            EXPECT_STREQ(error.what(), row.message);
        }
        // This also holds when the folder was never created, as happens if the export stops before
        // the merge.
        EXPECT_TRUE(QDir(f.exports).isEmpty());
        // An empty note is refused before the host is asked; the other failures come after exactly
        // one call, with no retry.
        EXPECT_EQ(f.host.methods.size(), row.noteBytes == 0 ? 0 : 1);
    }
    ExportFixture none;
    EXPECT_THROW(none.prepare({}), UserError);
}

TEST(DeviceAiVoiceAudioExporter, CancelEndsAMergeTheHostFinished)
{
    ExportFixture f;
    // Kept outside the lambda so that the cancelling task outlives the host call and can be
    // finished later.
    std::optional<QCoro::Task<>> cancelling;
    // The task starts running as soon as cancel is called, so the cancellation is already under
    // way when the host reports success. The finished merge must then be dropped, not returned.
    f.host.merge = [&f, &cancelling](MethodResult &result) {
        cancelling.emplace(f.exporter.cancel());
        result.success(EncodableMap {{"path", f.writeFile(u"native.wav"_s, 100).toStdString()}});
    };
    try {
        f.prepare({f.note(u"a.wav"_s, 10), f.note(u"b.wav"_s, 10)});
        ADD_FAILURE() << "prepared";
    } catch (const UserError &error) {
        EXPECT_EQ(error.message(), u"Аудионы шығару тоқтатылды."_s);
    }
    ASSERT_TRUE(cancelling);
    runTask(f.clock, std::move(*cancelling));
    EXPECT_EQ(f.host.methods, (QStringList {u"mergeAudio"_s, u"cancelExport"_s}));
    EXPECT_TRUE(QDir(f.exports).isEmpty());
}

TEST(DeviceAiVoiceAudioExporter, ShareSavesIntoDownloadsUnderTheExportName)
{
    ExportFixture f;
    const AiVoiceNote note = f.note(u"note.wav"_s, 10);
    const AiVoiceExportFile file = f.prepare({note});
    runTask(f.clock, f.exporter.share(file, QRect(0, 0, 10, 10)));
    const std::optional<QString> saved = f.downloads.lastSavedPath();
    ASSERT_TRUE(saved);
    EXPECT_TRUE(QFileInfo(*saved).fileName().endsWith(file.name)) << saved->toStdString();
    EXPECT_TRUE(QFileInfo(*saved).absolutePath().startsWith(QDir::homePath()));
    // The folder is opened, not the saved file, and the source note remains because sharing makes
    // a copy.
    EXPECT_EQ(f.opener.opened, QStringList {QFileInfo(*saved).absolutePath()});
    EXPECT_TRUE(QFile::exists(note.path));
}

} // namespace
