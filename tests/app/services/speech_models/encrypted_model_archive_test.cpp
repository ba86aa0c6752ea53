/*
 * Checks how a model archive is judged by its magic, its exact size and, when one is given, its
 * SHA-256. From 64 KiB the digest question goes over a method channel to the host, played here by
 * a fake on the other end of a messenger pair; smaller files are hashed by the code itself. The
 * fake counts calls and records the path, so a case can tell who decided. No answer from the host
 * leads to the code's own digest, while an error from it goes to the caller.
 */
#include "app/services/speech_models/encrypted_model_archive.h"
#include "engine/method_channel.h"
#include "engine/platform_exception.h"
#include "tests/app/services/speech_models/model_archive_bytes.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The host's end of the synthesis channel, answering the digest check as the test says and counting the calls.
class FakeSynthesisHost {
public:
    using Answer = std::function<void(const MethodCall &, MethodResult)>;

    // The handler captures this, so the fake has to stay where it was built for as long as the
    // channel can deliver calls.
    explicit FakeSynthesisHost(Answer answer)
        : m_channel(m_hostEnd, "com.zelmora.app/zelmora_tts")
    {
        m_channel.setMethodCallHandler([this, answer = std::move(answer)](const MethodCall &call, MethodResult result) {
            // Other methods are answered as not implemented and are not counted, so calls stands
            // for digest checks alone.
            if (call.method != "verifyModelArchiveSha256") {
                result.notImplemented();
                return;
            }
            // Counted before the answer runs, so a check that the case answers with null or "not
            // implemented" still counts.
            ++calls;
            const auto &arguments = *call.arguments.getIf<EncodableMap>();
            lastPath = QString::fromStdString(*arguments.at(EncodableValue("modelPath")).getIf<std::string>());
            answer(call, std::move(result));
        });
    }
    // Runs before the members are destroyed, so the messenger is shut down while the channel and
    // its handler still exist.
    ~FakeSynthesisHost() { m_hostEnd.shutdown(); }

    // The opposite end of the pair, to be handed to the code under test as its way to the host.
    BinaryMessenger appEnd() const { return m_hostEnd.peer(); }

    int calls = 0;
    QString lastPath;

private:
    // Declared before m_channel, which is constructed from it.
    BinaryMessenger m_hostEnd;
    MethodChannel m_channel;
};

class EncryptedModelArchiveTest : public testing::Test {
protected:
    // Without a host argument there is no channel to ask, so the digest has to be worked out
    // locally whatever the size.
    bool matches(const QString &file, qint64 size, std::optional<QString> sha,
        std::optional<BinaryMessenger> host = std::nullopt)
    {
        return runTask(clock, EncryptedModelArchive::matches(file, size, std::move(sha), std::move(host)));
    }
    // The name carries the size, so archives of different sizes can sit side by side in one case.
    QString archive(qint64 size)
    {
        const QString path = dir.filePath(u"archive-%1.vspl"_s.arg(size));
        writeTestFile(path, modelArchiveBytes(size));
        return path;
    }

    QTemporaryDir dir;
    FakeClock clock;
};

} // namespace

TEST_F(EncryptedModelArchiveTest, ChecksMagicAndExactSizeBeforeAnyDigest)
{
    const QString path = archive(4096);
    QByteArray foreign = modelArchiveBytes(4096);
    // Breaks only the first byte of the magic; the size stays right, so the refusal comes from the
    // magic.
    foreign[0] = 'X';
    const QString foreignPath = dir.filePath(u"foreign.vspl"_s);
    writeTestFile(foreignPath, foreign);
    const QString tiny = dir.filePath(u"tiny.vspl"_s);
    // Seven bytes, and 7 is also the size asked for below, so the length check alone cannot refuse
    // it.
    writeTestFile(tiny, "VSPLENC");

    EXPECT_TRUE(matches(path, 4096, std::nullopt));
    EXPECT_FALSE(matches(path, 4095, std::nullopt));
    EXPECT_FALSE(matches(path, 4097, std::nullopt));
    EXPECT_FALSE(matches(foreignPath, 4096, std::nullopt));
    EXPECT_FALSE(matches(tiny, 7, std::nullopt)); // below the magic's length
    // A missing file is a plain false, not an exception.
    EXPECT_FALSE(matches(dir.filePath(u"missing.vspl"_s), 4096, std::nullopt));
    EXPECT_FALSE(matches(dir.path(), 4096, std::nullopt)); // a folder is no archive

    const QString sha = sha256Of(modelArchiveBytes(4096));
    EXPECT_TRUE(matches(path, 4096, sha));
    // Swaps the first digit for another valid one, so the text keeps its length and form and
    // differs only in value.
    EXPECT_FALSE(matches(path, 4096, QString(sha).replace(0, 1, sha[0] == u'0' ? u"1"_s : u"0"_s)));
    EXPECT_FALSE(matches(path, 4096, sha.toUpper())); // the digest is compared exactly, lower-case
}

TEST_F(EncryptedModelArchiveTest, AsksTheHostFrom64KiBAndHashesSmallerFilesItself)
{
    // The host answers true whatever the file: a true verdict for a wrong digest shows that the host decided.
    FakeSynthesisHost host([](const MethodCall &, MethodResult result) { result.success(true); });
    const QString wrongSha(64, u'0');

    // One byte below the limit of 65536. The host would say true to anything, so the false for a
    // wrong digest shows it was not asked.
    const QString below = archive(65535);
    EXPECT_FALSE(matches(below, 65535, wrongSha, host.appEnd()));
    EXPECT_TRUE(matches(below, 65535, sha256Of(modelArchiveBytes(65535)), host.appEnd()));
    EXPECT_EQ(host.calls, 0);

    const QString at = archive(65536);
    // At exactly 65536 the wrong digest passes, because the host's verdict is taken as it is.
    EXPECT_TRUE(matches(at, 65536, wrongSha, host.appEnd()));
    EXPECT_EQ(host.calls, 1);
    // The host gets an absolute path, so it need not share the app's working directory.
    EXPECT_EQ(host.lastPath, QFileInfo(at).absoluteFilePath());
    // Without a digest to check, the host is not asked.
    EXPECT_TRUE(matches(at, 65536, std::nullopt, host.appEnd()));
    EXPECT_EQ(host.calls, 1);
}

TEST_F(EncryptedModelArchiveTest, FallsBackToItsOwnDigestWhenTheHostCannotAnswer)
{
    // Above 65536, so the host is asked first in each row.
    const QString path = archive(70000);
    const QString sha = sha256Of(modelArchiveBytes(70000));
    const QString wrongSha(64, u'0');
    const struct {
        const char *name;
        FakeSynthesisHost::Answer answer;
    } rows[] = {
        {"answersNull", [](const MethodCall &, MethodResult result) { result.success(); }},
        {"notImplemented", [](const MethodCall &, MethodResult result) { result.notImplemented(); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        FakeSynthesisHost host(row.answer);
        EXPECT_TRUE(matches(path, 70000, sha, host.appEnd()));
        // The fallback must really compare: accepting whenever the host is silent would pass the
        // line before but not this one.
        EXPECT_FALSE(matches(path, 70000, wrongSha, host.appEnd()));
        // One call for each of the two checks; an unanswered call does not stop the next check
        // from asking again.
        EXPECT_EQ(host.calls, 2);
    }
    // Nobody listens on this pair at all, which has to end in the same fallback. There is no fake
    // host here to shut it down, so the case does it itself.
    BinaryMessenger noHandler;
    EXPECT_TRUE(matches(path, 70000, sha, noHandler.peer()));
    noHandler.shutdown();
}

TEST_F(EncryptedModelArchiveTest, AHostErrorReachesTheCaller)
{
    FakeSynthesisHost host(
        [](const MethodCall &, MethodResult result) { result.error("hash_failed", std::string("Файл оқылмады")); });
    const QString path = archive(70000);
    // The digest is right, so a fallback would have returned true; the exception shows that an
    // error is not treated like a missing answer.
    EXPECT_THROW(matches(path, 70000, sha256Of(modelArchiveBytes(70000)), host.appEnd()), PlatformException);
}
