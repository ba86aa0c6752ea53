/*
 * Tests the store that keeps voice notes as audio files in one folder, with a session.json beside
 * them listing notes, batches and settings. Save writes bare file names, and load turns them back
 * into paths, dropping notes whose file is missing or lies outside the folder. Retain brings a
 * finished recording or an attached file into the folder under a new note id, and deleteFile
 * refuses to act outside it. Each test has its own temporary directory and a fake clock, so ids
 * and times are predictable.
 */
#include "app/services/secretary/ai_voice_note_store.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct VoiceStoreFixture {
    QTemporaryDir scratch;
    FakeClock clock;
    QString folder = scratch.filePath(u"ai_voice_notes"_s);
    // The folder is handed over as a function and is not created here. That leaves the case of a
    // store with no folder yet open to the tests.
    LocalAiVoiceNoteStore store {clock, [this] { return folder; }};

    void writeFile(const QString &path, const QByteArray &bytes) const
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        // A fatal assertion returns from the function, which is why this helper has to return
        // void.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray sessionFile() const
    {
        QFile file(folder + u"/session.json"_s);
        // A missing file reads as empty bytes, so a comparison fails plainly instead of the helper
        // stopping the test.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    AiVoiceSession load() { return runTask(clock, store.load()); }
};

TEST(LocalAiVoiceNoteStore, SavesKeysInOrderAndLoadsTheSameSession)
{
    VoiceStoreFixture f;
    // The audio file has to exist, or load would drop the note and the round trip would not match.
    f.writeFile(f.folder + u"/n1.wav"_s, "RIFF");
    // This is 2025-01-01 00:00:00.250 UTC. The odd 250 ms prove that milliseconds survive the text
    // form.
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(1735689600250, Qt::UTC);
    AiVoiceSession session;
    session.notes << AiVoiceNote {u"id1"_s, f.folder + u"/n1.wav"_s, u"Дыбыс жазбасы"_s, at, 3, false, true, {0.5, 1}};
    session.batches << AiVoiceBatchText {u"batch-1"_s, {u"id1"_s}, u"сәлем"_s, u"Сәлем."_s, at};
    session.contextPrompt = u"кездесу"_s;
    session.transcribeBehavior = AiVoiceTranscribeBehavior::Later;
    runTask(f.clock, f.store.save(session));

    // Compared byte for byte, so key order and number form are part of the format: 3 seconds is
    // written as 3.0 and the level 1 as 1.0. The note's full path shrinks to "n1.wav".
    EXPECT_EQ(f.sessionFile(),
        R"({"schemaVersion":1,"contextPrompt":"кездесу","transcribeBehavior":"later","notes":[{"id":"id1",)"
        R"("file":"n1.wav","name":"Дыбыс жазбасы","createdAt":"2025-01-01T00:00:00.250Z","seconds":3.0,)"
        R"("video":false,"transcribed":true,"levels":[0.5,1.0]}],"batches":[{"id":"batch-1","notes":["id1"],)"
        R"("raw":"сәлем","text":"Сәлем.","createdAt":"2025-01-01T00:00:00.250Z"}]})");
    EXPECT_FALSE(QFile::exists(f.folder + u"/session.json.tmp"_s));
    EXPECT_EQ(f.load(), session);
}

TEST(LocalAiVoiceNoteStore, LoadDropsNotesThatAreGoneOrPointOutside)
{
    VoiceStoreFixture f;
    f.writeFile(f.folder + u"/kept.wav"_s, "RIFF");
    // This file really exists outside the notes folder, so "../x.wav" can be refused for its path
    // alone and not for being absent.
    f.writeFile(f.scratch.filePath(u"x.wav"_s), "RIFF");
    const auto note = [](const char *file, const char *extra = "") {
        return QByteArray(R"({"id":"a","file":")") + file
            + R"(","name":"n","createdAt":"2025-01-01T00:00:00Z","seconds":1)" + extra + "}";
    };
    // Five of the six notes must go: the parent folder, a path through it, a name with a backslash
    // (four in the source, two in the JSON, one once parsed), a deleted file and the folder
    // itself.
    f.writeFile(f.folder + u"/session.json"_s,
        R"({"schemaVersion":1,"notes":[)" + note("..") + "," + note("../x.wav") + "," + note("a\\\\b.wav") + ","
            + note("deleted.wav") + "," + note(".") + "," + note("kept.wav", R"(,"video":"true","transcribed":true)")
            + R"(],"transcribeBehavior":"NOW"})");

    const AiVoiceSession session = f.load();
    ASSERT_EQ(session.notes.size(), 1);
    EXPECT_EQ(session.notes[0].path, f.folder + u"/kept.wav"_s);
    // The text "true" is not a JSON boolean and counts as false, while the real boolean beside it
    // is taken.
    EXPECT_FALSE(session.notes[0].fromVideo);
    EXPECT_TRUE(session.notes[0].transcribed);
    EXPECT_TRUE(session.notes[0].levels.isEmpty());
    EXPECT_TRUE(session.batches.isEmpty());
    // "NOW" is not a recognised value, and load falls back to Ask rather than refusing the
    // session.
    EXPECT_EQ(session.transcribeBehavior, AiVoiceTranscribeBehavior::Ask);
}

TEST(LocalAiVoiceNoteStore, LoadRefusesAnotherVersionOrAMalformedSession)
{
    // A null message means that the type of the exception is all that is checked; the version
    // mismatch alone has a fixed text for the user.
    const struct {
        const char *name;
        QByteArray file;
        const char *message;
    } rows[] = {
        {"schema2", R"({"schemaVersion":2,"notes":[]})", "Дыбыс тарихының нұсқасы үйлеспейді."},
        {"noNotes", R"({"schemaVersion":1})", nullptr},
        {"notJson", "{", nullptr},
        {"badBatch", R"({"schemaVersion":1,"notes":[],"batches":[{"id":"b","notes":[1]}]})", nullptr},
        {"contextNotText", R"({"schemaVersion":1,"notes":[],"contextPrompt":5})", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        VoiceStoreFixture f;
        f.writeFile(f.folder + u"/session.json"_s, row.file);
        try {
            f.load();
            ADD_FAILURE() << "loaded";
        } catch (const FormatError &error) {
            if (row.message) {
                EXPECT_STREQ(error.what(), row.message);
            }
        }
    }
    VoiceStoreFixture none;
    // No session file at all is a normal first run and gives an empty session, unlike a file that
    // is present but malformed.
    EXPECT_EQ(none.load(), AiVoiceSession {});
}

TEST(LocalAiVoiceNoteStore, RetainCopiesAnAttachedFileAndKeepsACapture)
{
    VoiceStoreFixture f;
    const QString attached = f.scratch.filePath(u"Talk.M4A"_s);
    f.writeFile(attached, "audio");
    const AiVoiceNote copied = runTask(f.clock, f.store.retain(attached, true, {}, u"Talk.M4A"_s, 2.5));
    // The copy is named after the new id, with the extension in lower case: "Talk.M4A" ends up as
    // the id plus ".m4a". The attached original is left where it was.
    EXPECT_EQ(copied.path, f.folder + u'/' + copied.id + u".m4a"_s);
    EXPECT_TRUE(QFile::exists(copied.path));
    EXPECT_TRUE(QFile::exists(attached));
    EXPECT_TRUE(copied.fromVideo);
    EXPECT_EQ(copied.createdAt, f.clock.nowUtc());

    // recordingPath() hands out a name inside the notes folder, so retain can keep such a file in
    // place instead of copying it.
    const QString capture = runTask(f.clock, f.store.recordingPath());
    f.writeFile(capture, "RIFF");
    const AiVoiceNote kept = runTask(f.clock, f.store.retain(capture, false, {0.25}, u"Дыбыс жазбасы"_s, 1));
    EXPECT_EQ(kept.path, capture);
    // The note gets an id of its own, so code must not derive a note's id from its file name.
    EXPECT_NE(QFileInfo(capture).completeBaseName(), kept.id);

    const QString empty = f.scratch.filePath(u"empty.wav"_s);
    f.writeFile(empty, "");
    // An empty file and a missing one fail alike, so a note never points at a recording without
    // content.
    for (const QString &source : {empty, f.scratch.filePath(u"missing.wav"_s)}) {
        try {
            runTask(f.clock, f.store.retain(source, false, {}, u"x"_s, 0));
            ADD_FAILURE() << "kept " << source.toStdString();
        } catch (const AiVoiceNoteFileError &error) {
            EXPECT_EQ(error.message(), u"Дыбыс файлы сақталмады."_s);
        }
    }
}

TEST(LocalAiVoiceNoteStore, IdsDifferWithinOneMicrosecond)
{
    VoiceStoreFixture f;
    const QString first = QFileInfo(runTask(f.clock, f.store.recordingPath())).completeBaseName();
    const QString second = QFileInfo(runTask(f.clock, f.store.recordingPath())).completeBaseName();
    EXPECT_NE(first, second);
    // The first part is the clock in microseconds, here the start of 2025 in UTC. Both ids share
    // that instant, so it is the number after the hyphen that keeps them apart.
    static const QRegularExpression shape(u"^1735689600000000-\\d+$"_s);
    EXPECT_TRUE(shape.match(first).hasMatch()) << first.toStdString();
}

TEST(LocalAiVoiceNoteStore, DeletesOnlyInsideTheNotesFolder)
{
    VoiceStoreFixture f;
    const QString inside = f.folder + u"/a.wav"_s;
    const QString outside = f.scratch.filePath(u"b.wav"_s);
    f.writeFile(inside, "x");
    f.writeFile(outside, "x");
    runTask(f.clock, f.store.deleteFile(outside));
    // As text this path begins with the notes folder, but it resolves to the file outside. A plain
    // prefix comparison would delete it.
    runTask(f.clock, f.store.deleteFile(f.folder + u"/../b.wav"_s));
    runTask(f.clock, f.store.deleteFile(inside));
    runTask(f.clock, f.store.deleteFile(inside)); // already gone: no failure
    EXPECT_TRUE(QFile::exists(outside));
    EXPECT_FALSE(QFile::exists(inside));
}

} // namespace
