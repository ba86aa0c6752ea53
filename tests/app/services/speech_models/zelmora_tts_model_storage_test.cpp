/*
 * Checks how the model storage keeps its state on disk: pointer files for the active, pending and
 * previous model, the archives they name, the catalogue revision and the rejected digest. The
 * helpers make small models with matching digests and put their archives straight into the folder,
 * so a test can set pointer and archive apart. Storage calls run as coroutines on a fake clock,
 * and results are compared with the model as it should be read back from the temporary folder.
 */
#include "app/services/speech_models/model_file_error.h"
#include "app/services/speech_models/zelmora_tts_model_storage.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct SynthesisModel {
    ZelmoraTtsInstalledModel installed;
    QByteArray archive;
};

// Models of different digits share size and magic and differ in id, version and digest: '2' gives
// version 2.0.2 and an archive ending in '2'.
SynthesisModel synthesisModel(char digit, const QString &platform = u"all"_s)
{
    QByteArray archive = modelArchiveBytes(2048);
    archive[2047] = digit;
    ZelmoraTtsModelRelease release;
    release.id = QString(32, QChar::fromLatin1(digit));
    release.version = u"2.0."_s + QChar::fromLatin1(digit);
    release.platform = platform;
    release.sizeBytes = archive.size();
    release.sha256 = sha256Of(archive);
    // The archive path is wrong on purpose: a pointer read back with the folder's path shows that
    // the stored one is not relied on.
    return {{release, 5, u"/elsewhere/stale.vspl"_s}, archive};
}

class ZelmoraTtsModelStorageTest : public testing::Test {
protected:
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }
    QString file(const QString &name) const { return support.filePath(u"zelmora_tts_models/"_s + name); }
    void putArchive(const SynthesisModel &model) const
    {
        writeTestFile(file(model.installed.release.id + u".vspl"_s), model.archive);
    }
    // The model as the storage answers it: its archive path is the folder's.
    ZelmoraTtsInstalledModel inFolder(const SynthesisModel &model) const
    {
        ZelmoraTtsInstalledModel installed = model.installed;
        installed.archivePath = file(installed.release.id + u".vspl"_s);
        return installed;
    }

    QTemporaryDir support;
    FakeClock clock;
    // Declared after the support folder, because its initializer reads that folder's path.
    ZelmoraTtsModelStorage storage {
        std::nullopt, [path = support.path()]() -> QCoro::Task<std::optional<QString>> { co_return path; }};
};

} // namespace

TEST_F(ZelmoraTtsModelStorageTest, ReadsAPointerOnlyWhenItsArchiveIsThereAndUsableHere)
{
    const SynthesisModel model = synthesisModel('1');
    // Nothing has made the folder yet, so writing the first pointer also has to create it,
    // together with the marker file checked next.
    run(storage.writePointer(ZelmoraTtsModelStorage::kActive, model.installed));
    EXPECT_TRUE(QFileInfo::exists(file(u".nomedia"_s)));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), std::nullopt); // no archive yet

    putArchive(model);
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), inFolder(model));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive, true)), inFolder(model));
    // The other model's archive has the same size and magic, so the plain read still accepts it;
    // only the read with verification compares the digest and refuses it.
    writeTestFile(file(model.installed.release.id + u".vspl"_s), synthesisModel('2').archive);
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), inFolder(model)); // size and magic only
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive, true)), std::nullopt);

    // The archive is whole and in place, so the platform alone makes this pointer unreadable.
    // Releases for "all", as above, and for "macos", as below, are accepted.
    const SynthesisModel windows = synthesisModel('3', u"windows"_s);
    putArchive(windows);
    run(storage.writePointer(ZelmoraTtsModelStorage::kPrevious, windows.installed));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPrevious)), std::nullopt);
    const SynthesisModel macos = synthesisModel('4', u"macos"_s);
    putArchive(macos);
    run(storage.writePointer(ZelmoraTtsModelStorage::kPrevious, macos.installed));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPrevious)), inFolder(macos));

    // Cut-off JSON, an array in place of an object, and a release whose id is a number: each reads
    // as no pointer rather than throwing.
    for (const QByteArray &broken : {QByteArray("{"), QByteArray("[]"), QByteArray(R"({"release": {"id": 1}})")}) {
        writeTestFile(file(ZelmoraTtsModelStorage::kPending), broken);
        EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPending)), std::nullopt);
    }
    writeTestFile(file(u"active.json.tmp"_s), "{"); // a write a crash cut short changes nothing
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), inFolder(model));
}

TEST_F(ZelmoraTtsModelStorageTest, StagesActivatesAndRestoresWithTheFileSteps)
{
    const SynthesisModel first = synthesisModel('1');
    const SynthesisModel second = synthesisModel('2');
    const SynthesisModel leftover = synthesisModel('3');
    for (const SynthesisModel *model : {&first, &second, &leftover})
        putArchive(*model);
    // A third model's archive lies in the folder with a copy still being made. Activation has to
    // tell them apart: the archive may go, the copy must stay.
    writeTestFile(file(leftover.installed.release.id + u".vspl.bundled.tmp"_s), "copy in progress");

    const QString secondArchive = run(storage.archivePath(second.installed.release.id));
    const ZelmoraTtsInstalledModel staged = run(storage.stage(second.installed.release, 9, secondArchive));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPending, true)), staged);
    EXPECT_EQ(staged.revision, 9);

    // Activation turns the staged model into the active one and the given model into the previous
    // one, then drops the pending pointer and each archive neither of them names.
    run(storage.activate(staged, inFolder(first)));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), staged);
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPrevious)), inFolder(first));
    EXPECT_FALSE(QFileInfo::exists(file(ZelmoraTtsModelStorage::kPending)));
    // The pattern does not match the temporary copy, whose name ends otherwise. Sorted by name,
    // the ids of ones and twos come in this order, and the third archive is gone.
    EXPECT_EQ(QDir(file({})).entryList({u"*.vspl"_s}, QDir::Files, QDir::Name),
        QStringList({first.installed.release.id + u".vspl"_s, second.installed.release.id + u".vspl"_s}));
    EXPECT_TRUE(QFileInfo::exists(file(leftover.installed.release.id + u".vspl.bundled.tmp"_s)));

    // Going back makes the first model active again and records the digest of the one that was
    // left as rejected.
    run(storage.restore(inFolder(first), staged.release.sha256));
    EXPECT_EQ(run(storage.readRejectedSha256()), staged.release.sha256);
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kActive)), inFolder(first));
    run(storage.removePointer(ZelmoraTtsModelStorage::kPrevious));
    EXPECT_EQ(run(storage.readPointer(ZelmoraTtsModelStorage::kPrevious)), std::nullopt);
}

TEST_F(ZelmoraTtsModelStorageTest, ReadsTheCatalogRevisionSignedAndTheFolderNeedsASupportFolder)
{
    // No revision file exists yet, which reads as 0, the same as the unreadable text further down.
    EXPECT_EQ(run(storage.readCatalogRevision()), 0);
    run(storage.writeCatalogRevision(7));
    EXPECT_EQ(run(storage.readCatalogRevision()), 7);
    // Surrounding blanks and a negative sign are accepted.
    writeTestFile(file(u"catalog-revision"_s), " -3\n");
    EXPECT_EQ(run(storage.readCatalogRevision()), -3);
    writeTestFile(file(u"catalog-revision"_s), "abc");
    EXPECT_EQ(run(storage.readCatalogRevision()), 0);
    EXPECT_EQ(run(storage.ensurePrivateRoot()), support.filePath(u"zelmora_tts_models"_s));

    ZelmoraTtsModelStorage homeless(std::nullopt, []() -> QCoro::Task<std::optional<QString>> { co_return {}; });
    // Caught by hand because the message is checked as well as the type; reaching the line after
    // the call is itself a failure.
    try {
        run(homeless.defaultRoot());
        ADD_FAILURE() << "a folder without a support folder";
    } catch (const ModelFileError &error) {
        EXPECT_STREQ(error.what(), "No persistent storage for Zelmora TTS");
    }
    // Reading a pointer without a support folder answers nullopt, where asking for the folder
    // itself throws.
    EXPECT_EQ(run(homeless.readPointer(ZelmoraTtsModelStorage::kActive)), std::nullopt);
}
