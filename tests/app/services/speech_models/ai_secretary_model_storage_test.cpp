/*
 * Checks the on-disk storage of speech model archives against a real temporary folder, with
 * coroutines driven by a fake clock. Archives sit there as id.vspl beside JSON pointers named
 * active, previous and pending, plus small text files for the rejected digest and the catalog
 * revision. The cases either plant these files by hand, to imitate crashes and damage, or go
 * through the storage's own order: prepare a destination, write the archive, commit it as pending,
 * activate it. What the storage then reads back shows which pointer won, and the raw files show
 * what was written or cleared.
 */
#include "app/services/speech_models/ai_secretary_model_storage.h"
#include "app/services/speech_models/model_file_error.h"
#include "app/utils/errors/format_error.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// A release of the given digit (id "111…1") whose archive is `size` bytes of the test pattern plus the digit.
struct RecognitionModel {
    // The release with its catalog revision, the same value the pointers hold as JSON.
    AiSecretaryInstalledModel installed;
    // Bytes whose length and SHA-256 the release above declares; cases damage a copy, or write
    // another model's bytes under this id.
    QByteArray archive;
};

// Two digits give archives of equal length that differ only in the last byte, so nothing but the
// digest tells them apart. A case can therefore put one model's bytes under another's id and know
// that a size check will not notice.
RecognitionModel recognitionModel(char digit, qint64 revision = 1, qint64 size = 4096)
{
    QByteArray archive = modelArchiveBytes(size);
    // Must come before sha256Of below, or the release would declare the digest of the bare
    // pattern.
    archive[size - 1] = digit;
    AiSecretaryModelRelease release;
    release.id = QString(32, QChar::fromLatin1(digit));
    release.name = u"Vospel ASR"_s;
    release.version = u"1.0."_s + QChar::fromLatin1(digit);
    release.platform = u"macos"_s;
    release.runtimeId = u"vospel-asr-v1"_s;
    release.downloadUrl = u"https://cdn.zelmora.kz/asr.vspl"_s;
    release.sizeBytes = size;
    release.sha256 = sha256Of(archive);
    return {{release, revision}, archive};
}

// Gives each case its own temporary support folder and a storage over it. The put helpers write
// straight to disk, past every check the storage makes, which is how broken states are set up.
class AiSecretaryModelStorageTest : public testing::Test {
protected:
    // The folder lookup carries its own copy of the path, so several storages can be made over the
    // same folder, as the clean-up case does to imitate a restart.
    NativeAiSecretaryModelStorage makeStorage()
    {
        return NativeAiSecretaryModelStorage(
            std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; });
    }
    // Drives one storage coroutine to its end; an exception thrown inside it comes out here, which
    // the EXPECT_THROW checks rely on.
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }
    // An empty name gives the models folder itself, which the directory listings use.
    QString file(const QString &name) const { return support.filePath(u"ai_secretary_models/"_s + name); }
    void putArchive(const RecognitionModel &model) const
    {
        writeTestFile(file(model.installed.model.id + u".vspl"_s), model.archive);
    }
    // Uses the same compact JSON that the storage writes itself, as the byte comparisons of
    // pending.json and previous.json further down show.
    void putPointer(const QString &name, const RecognitionModel &model) const
    {
        writeTestFile(file(name), QByteArray::fromStdString(json::compact(model.installed.toJson())));
    }
    // Sorted by name, so the result can be compared with a list written in id order.
    QStringList archives() const { return QDir(file({})).entryList({u"*.vspl"_s}, QDir::Files, QDir::Name); }

    // Declared before storage, because members are initialised in order and makeStorage() reads
    // this folder's path.
    QTemporaryDir support;
    FakeClock clock;
    NativeAiSecretaryModelStorage storage = makeStorage();
};

} // namespace

TEST_F(AiSecretaryModelStorageTest, AnUnusableOrRejectedActiveModelFallsBackToThePreviousOne)
{
    const RecognitionModel active = recognitionModel('1');
    const RecognitionModel previous = recognitionModel('2');
    putArchive(previous);
    putPointer(u"active.json"_s, active);
    putPointer(u"previous.json"_s, previous);
    // Neither pointer below may be affected by this leftover, which is not even complete JSON.
    writeTestFile(file(u"active.json.tmp"_s), "{\"model\": {\"id\""); // a write a crash cut short

    EXPECT_EQ(run(storage.readInstalled()), previous.installed); // the active archive is missing
    writeTestFile(file(active.installed.model.id + u".vspl"_s), active.archive.left(4095));
    EXPECT_EQ(run(storage.readInstalled()), previous.installed); // and then one byte short
    // With the archive whole again the active model wins, so the two fallbacks above left
    // active.json in place.
    putArchive(active);
    EXPECT_EQ(run(storage.readInstalled()), active.installed);

    // The trailing newline is not part of the digest: the read on the next line gives the bare
    // text.
    writeTestFile(file(u"rejected-sha256"_s), active.installed.model.sha256.toUtf8() + "\n");
    EXPECT_EQ(run(storage.readRejectedSha256()), active.installed.model.sha256);
    // The active archive is intact at this point; the rejected digest alone rules it out.
    EXPECT_EQ(run(storage.readInstalled()), previous.installed);
    // This replaces the earlier rejected digest, and both pointers now name the model it belongs
    // to. The other archive is still on disk, but no pointer leads to it, so nothing is installed.
    writeTestFile(file(u"rejected-sha256"_s), previous.installed.model.sha256.toUtf8());
    putPointer(u"active.json"_s, previous);
    EXPECT_EQ(run(storage.readInstalled()), std::nullopt);
}

TEST_F(AiSecretaryModelStorageTest, BrokenPointersReadAsAbsentButAPendingOneReportsWhy)
{
    const RecognitionModel model = recognitionModel('1');
    putArchive(model);
    // Valid JSON of the wrong shape, an array where an object belongs.
    writeTestFile(file(u"active.json"_s), "[1, 2]");
    ordered_json mistyped = model.installed.toJson();
    // A number in place of the id text, with all other fields intact, covers a pointer that parses
    // but has a wrongly typed field.
    mistyped["model"]["id"] = 7;
    writeTestFile(file(u"previous.json"_s), QByteArray::fromStdString(json::compact(mistyped)));
    EXPECT_EQ(run(storage.readInstalled()), std::nullopt);

    // The same kind of damage that active and previous pass over in silence is an error for the
    // pending pointer.
    writeTestFile(file(u"pending.json"_s), "not json");
    EXPECT_THROW(run(storage.readPending()), FormatError);
    // No archive is written for this model, so its pointer is well formed but leads nowhere.
    const RecognitionModel missing = recognitionModel('2');
    putPointer(u"pending.json"_s, missing);
    try {
        run(storage.readPending());
        ADD_FAILURE() << "a pending model without its archive was read";
    } catch (const FormatError &error) {
        EXPECT_STREQ(error.what(), "Installed Vospel model archive is missing");
    }
    // A model for another runtime is none of this folder's business.
    RecognitionModel foreign = recognitionModel('3');
    // This model's archive is not on disk either, yet the read gives nothing rather than the
    // missing-archive error above. The runtime id must therefore be looked at before the archive.
    foreign.installed.model.runtimeId = u"whisper-v3"_s;
    putPointer(u"pending.json"_s, foreign);
    EXPECT_EQ(run(storage.readPending()), std::nullopt);
}

TEST_F(AiSecretaryModelStorageTest, KeepsTheCatalogRevisionAsDecimalText)
{
    EXPECT_EQ(run(storage.readCatalogRevision()), 0); // no folder yet
    run(storage.writeCatalogRevision(42));
    EXPECT_EQ(readTestFile(file(u"catalog-revision"_s)), "42");
    EXPECT_EQ(run(storage.readCatalogRevision()), 42);
    // Negative, non-numeric and empty text all count as no revision, which reads as 0 just like a
    // missing file.
    for (const QByteArray &text : {QByteArray("-3"), QByteArray("abc"), QByteArray("")}) {
        SCOPED_TRACE(text.toStdString());
        writeTestFile(file(u"catalog-revision"_s), text);
        EXPECT_EQ(run(storage.readCatalogRevision()), 0);
    }
    // The case never writes this marker, so the storage put it there. Android's media scanner
    // skips a folder that holds one.
    EXPECT_TRUE(QFileInfo::exists(file(u".nomedia"_s)));
}

TEST_F(AiSecretaryModelStorageTest, StagesOnlyAVerifiedArchiveReadableByItsOwnerAlone)
{
    // Revision 3 instead of the default 1, so the pending pointer read back below must have
    // carried the revision through.
    const RecognitionModel model = recognitionModel('1', 3);
    const QString destination = run(storage.prepareArchiveDestination(model.installed));
    EXPECT_EQ(destination, file(model.installed.model.id + u".vspl"_s));
    QByteArray corrupted = model.archive;
    // Flips one bit and keeps the length, so only the digest can give the damage away.
    corrupted[100] = char(corrupted[100] ^ 1);
    writeTestFile(destination, corrupted);
    try {
        run(storage.commitDownloadedArchive(model.installed));
        ADD_FAILURE() << "a corrupted archive was staged";
    } catch (const FormatError &error) {
        EXPECT_STREQ(error.what(), "Model package checksum mismatch");
    }
    // A refused archive must leave no pending pointer, or a later read would offer it for
    // activation.
    EXPECT_FALSE(QFileInfo::exists(file(u"pending.json"_s)));

    writeTestFile(destination, model.archive);
    // Starts from mode 0604, so the 0600 found below has to come from the commit.
    QFile::setPermissions(destination, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    run(storage.commitDownloadedArchive(model.installed));
    struct stat status { };
    ASSERT_EQ(::stat(QFile::encodeName(destination).constData(), &status), 0);
    // The mask drops the file type bits that st_mode also carries.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(run(storage.readPending()), model.installed);
    EXPECT_EQ(
        readTestFile(file(u"pending.json"_s)), QByteArray::fromStdString(json::compact(model.installed.toJson())));

    RecognitionModel foreign = model;
    // Asking for a destination for another runtime throws, whereas reading such a pending pointer
    // just gives nothing.
    foreign.installed.model.runtimeId = u"whisper-v3"_s;
    EXPECT_THROW(run(storage.prepareArchiveDestination(foreign.installed)), FormatError);
}

TEST_F(AiSecretaryModelStorageTest, ActivationKeepsOnlyTheActiveAndPreviousArchives)
{
    const RecognitionModel first = recognitionModel('1');
    const RecognitionModel second = recognitionModel('2');
    const RecognitionModel third = recognitionModel('3');
    // Each round moves the active model to previous and drops the one before it. After the third
    // round 3 is active, 2 is previous and the archive of 1 is gone.
    for (const RecognitionModel *model : {&first, &second, &third}) {
        putArchive(*model);
        run(storage.commitDownloadedArchive(model->installed));
        run(storage.activate(model->installed));
        EXPECT_EQ(run(storage.readInstalled()), model->installed);
        // Activation uses up the pending pointer that the commit wrote.
        EXPECT_EQ(run(storage.readPending()), std::nullopt);
    }
    EXPECT_EQ(archives(), QStringList({second.installed.model.id + u".vspl"_s, third.installed.model.id + u".vspl"_s}));
    EXPECT_EQ(
        readTestFile(file(u"previous.json"_s)), QByteArray::fromStdString(json::compact(second.installed.toJson())));

    // A staged archive that no longer verifies is not activated.
    const RecognitionModel fourth = recognitionModel('4');
    putArchive(fourth);
    run(storage.commitDownloadedArchive(fourth.installed));
    // Same length, other last byte, written after the commit had accepted the file. Activation
    // must therefore check the digest again and not rely on the commit.
    writeTestFile(file(fourth.installed.model.id + u".vspl"_s), recognitionModel('5').archive);
    EXPECT_THROW(run(storage.activate(fourth.installed)), FormatError);
    // The failed activation leaves the third model active.
    EXPECT_EQ(run(storage.readInstalled()), third.installed);
}

TEST_F(AiSecretaryModelStorageTest, RollsBackOnlyToAVerifiedPreviousModel)
{
    const RecognitionModel previous = recognitionModel('1');
    const RecognitionModel failed = recognitionModel('2');
    putArchive(previous);
    putArchive(failed);
    putPointer(u"previous.json"_s, previous);
    putPointer(u"active.json"_s, failed);

    // The size still fits, so only a digest check can refuse this previous archive.
    writeTestFile(file(previous.installed.model.id + u".vspl"_s), recognitionModel('3').archive); // digest differs
    EXPECT_EQ(run(storage.restorePrevious(failed.installed)), std::nullopt);
    // A refused rollback changes nothing: the failed model is not marked as rejected and stays the
    // active one. Marking it first would leave no model to read.
    EXPECT_FALSE(QFileInfo::exists(file(u"rejected-sha256"_s)));
    EXPECT_EQ(run(storage.readInstalled()), failed.installed);

    putArchive(previous);
    EXPECT_EQ(run(storage.restorePrevious(failed.installed)), previous.installed);
    // Written without a newline, though a reader also accepts one.
    EXPECT_EQ(readTestFile(file(u"rejected-sha256"_s)), failed.installed.model.sha256.toUtf8());
    EXPECT_EQ(run(storage.readInstalled()), previous.installed);
    // The previous pointer outlives the rollback, so active and previous now name the same model,
    // which is the state the last check starts from.
    EXPECT_TRUE(QFileInfo::exists(file(u"previous.json"_s)));
    // The previous model cannot stand in for itself.
    EXPECT_EQ(run(storage.restorePrevious(previous.installed)), std::nullopt);
}

TEST_F(AiSecretaryModelStorageTest, ANewStorageClearsWhatEarlierReleasesLeftOnItsFirstAccess)
{
    const RecognitionModel model = recognitionModel('1');
    // No pointer names this archive, yet the clean-up below must leave it.
    putArchive(model);
    writeTestFile(file(u"unpacked/encoder.onnx"_s), "x");
    writeTestFile(file(u"desktop/model.bin"_s), "x");
    // The first five go, including the upper-case .PT, so extensions match in any case. The last
    // two stay.
    for (const QString &name : {u"encoder.onnx"_s, u"weights.PT"_s, u"tokens.data"_s, u"asr.nemo"_s, u"voice.ttspkg"_s,
             u"notes.txt"_s, u"Model.VSPL"_s})
        writeTestFile(file(name), "x");

    // Nothing is installed, but this first pointer read still triggers the clean-up.
    EXPECT_EQ(run(storage.readInstalled()), std::nullopt);
    // Hidden entries are listed too, so the missing .nomedia shows that a mere read does not
    // create the marker.
    EXPECT_EQ(QDir(file({})).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name),
        QStringList({model.installed.model.id + u".vspl"_s, u"Model.VSPL"_s, u"notes.txt"_s}));

    // Once per storage: a later file of that kind stays until the next storage.
    writeTestFile(file(u"late.onnx"_s), "x");
    EXPECT_EQ(run(storage.readInstalled()), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(file(u"late.onnx"_s)));
    // A second storage over the same folder stands for the next start of the app.
    NativeAiSecretaryModelStorage next = makeStorage();
    run(next.readCatalogRevision());
    EXPECT_TRUE(QFileInfo::exists(file(u"late.onnx"_s))); // the revision is no pointer read
    run(next.readInstalled());
    EXPECT_FALSE(QFileInfo::exists(file(u"late.onnx"_s)));
}

TEST_F(AiSecretaryModelStorageTest, WithoutASupportFolderEveryOperationFails)
{
    NativeAiSecretaryModelStorage homeless(
        std::nullopt, []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; });
    try {
        // A missing support folder must not look like "no model installed", which would be an
        // empty result instead of an exception.
        run(homeless.readInstalled());
        ADD_FAILURE() << "read without a folder";
    } catch (const ModelFileError &error) {
        EXPECT_STREQ(error.what(), "No persistent model storage");
    }
    EXPECT_THROW(run(homeless.writeCatalogRevision(1)), ModelFileError);
    EXPECT_THROW(run(homeless.prepareArchiveDestination(recognitionModel('1').installed)), ModelFileError);
}
