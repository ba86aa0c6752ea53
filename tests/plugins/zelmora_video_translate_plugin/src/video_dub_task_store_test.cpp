/*
 * Pins down how texts are cleaned for display and for the diagnostic log, and how the active task
 * survives in the preferences. The cleaning tests are plain tables of input and expected output.
 * The store tests share one MemoryStore between the fixture and the task store, so a test can
 * plant raw text behind the store's back, or read the exact text it saved.
 */
#include "app/storage/memory_store.h"
#include "app/utils/errors/user_error.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_diagnostics.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_task_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_dub_task_store_test {
namespace {

// Has to match the default text of sanitizeVideoDubError() letter for letter, since many rows
// expect it.
const QString kFallback = u"Видео өңдеу сәтсіз. Сәлден кейін қайта көріңіз."_s;

// Short plain texts pass, trimmed at both ends; technical ones become the fallback, and a few
// known service errors get a text of their own.
TEST(SanitizeVideoDubError, LetsShortServerTextsThroughAndHidesTechnicalOnes)
{
    // The length limit lies between the two long rows: 320 characters are shown, 321 are not.
    // Three numbers with dots, as in 1.2.3, pass as a version, while four with a port count as an
    // address.
    const struct {
        const char *name;
        QString error;
        QString shown;
    } rows[] = {
        {"humanText", u"  Video is too long "_s, u"Video is too long"_s},
        {"empty", u"   "_s, kFallback},
        {"longText", QString(321, u'a'), kFallback},
        {"longestShown", QString(320, u'a'), QString(320, u'a')},
        {"bareAddress", u"Upstream 10.0.0.5:8080 refused"_s, kFallback},
        {"numericUrl", u"see http://192.168.1.2/x"_s, kFallback},
        {"serverPath", u"File /var/lib/dub/job.wav missing"_s, kFallback},
        {"windowsPath", u"File C:\\Users\\svc\\job.wav missing"_s, kFallback},
        {"exceptionPrefix", u"Exception: boom"_s, kFallback},
        {"html", u"<!DOCTYPE html><p>x</p>"_s, kFallback},
        {"versionIsNoAddress", u"Needs version 1.2.3"_s, u"Needs version 1.2.3"_s},
        {"apiKey", u"Gemini API error: BadRequest"_s,
            u"Видео аудару серверінің API кілті жарамсыз. Әкімшіге хабарласыңыз."_s},
        {"modelPermission", u"Model gemini-2.5: permission denied"_s,
            u"Видео аударуға қажетті AI моделі серверде қолжетімсіз. Әкімшіге хабарласыңыз."_s},
        {"quota", u"Gemini TTS error: TooManyRequests"_s,
            u"Видео аудару лимиті уақытша бітті. Кейінірек қайталап көріңіз."_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sanitizeVideoDubError(row.error), row.shown);
    }
    // A caller's own fallback takes the place of the default when there is no error text.
    EXPECT_EQ(sanitizeVideoDubError(std::nullopt, u"Басқа"_s), u"Басқа"_s);
    // The exception's type decides: a UserError is shown with its message, while a
    // std::runtime_error is hidden behind the fallback.
    EXPECT_EQ(sanitizeVideoDubError(std::make_exception_ptr(UserError(u"Файл тым үлкен"_s))), u"Файл тым үлкен"_s);
    EXPECT_EQ(sanitizeVideoDubError(std::make_exception_ptr(std::runtime_error("socket closed"))), kFallback);
}

// Only the sensitive part is replaced, so the line stays useful: the word Bearer, the field names,
// the separators and the request path remain.
TEST(SanitizeVideoDubDiagnosticText, ReplacesAddressesPathsAndSecrets)
{
    const struct {
        const char *name;
        QString text;
        QString line;
    } rows[] = {
        {"bearer", u"Authorization: Bearer eyJhbGciOi.abc.def, next"_s, u"Authorization: Bearer [redacted], next"_s},
        {"tokenField", u"refresh_token=r1; password: hunter2"_s, u"refresh_token=[redacted]; password: [redacted]"_s},
        {"numericUrl", u"GET http://10.1.2.3:5000/api/x"_s, u"GET https://api.example.test/api/x"_s},
        {"bareAddress", u"peer 10.0.0.5:8080 down"_s, u"peer [server] down"_s},
        {"paths", u"open /home/ann/v.mp4 and /tmp/a"_s, u"open [local path] and [local path]"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // The base address ends in a slash here, and the expected line still has a single one
        // before the path.
        EXPECT_EQ(sanitizeVideoDubDiagnosticText(row.text, u"https://api.example.test/"_s), row.line);
    }
    // 1200 characters are cut to 1000 and the ellipsis adds one, which makes 1001.
    const QString cut = sanitizeVideoDubDiagnosticText(QString(1200, u'x'), u"https://a.test"_s);
    EXPECT_EQ(cut.size(), 1001);
    EXPECT_TRUE(cut.endsWith(u'…'));
}

// Members are built in the order they are declared, so preferences has to stand before the store
// that takes it.
class VideoDubTaskStoreTest : public testing::Test {
protected:
    // Writes the text directly under the key, without save(), so load() can be tried on input that
    // save() would not produce.
    std::optional<VideoDubActiveTask> stored(const QString &text)
    {
        run(preferences->setString(VideoDubTaskStore::kKey, text));
        return store.load();
    }
    template<typename T>
    T run(QCoro::Task<T> task)
    {
        return runTask(clock, std::move(task));
    }

    FakeClock clock;
    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
    VideoDubTaskStore store {preferences};
};

// A number may also come as text, so "12.5" gives 12.5, but a flag must be a real boolean: the
// text "true" leaves monitoringPaused false. A missing language becomes kk, and a null voice means
// none.
TEST_F(VideoDubTaskStoreTest, ReadsStoredFieldsAsTheirKindsAllow)
{
    const std::optional<VideoDubActiveTask> task
        = stored(uR"({"jobId":"job_1","sourceVideoPath":"/d/s.mp4","durationSeconds":"12.5","monitoringPaused":"true",
        "finalizationPending":true,"voice":null})"_s);
    ASSERT_TRUE(task);
    EXPECT_DOUBLE_EQ(task->durationSeconds, 12.5);
    EXPECT_EQ(task->targetLanguage, u"kk"_s);
    EXPECT_FALSE(task->monitoringPaused);
    EXPECT_TRUE(task->finalizationPending);
    EXPECT_FALSE(task->voice);
    EXPECT_DOUBLE_EQ(stored(uR"({"jobId":"j","sourceVideoPath":"/s","durationSeconds":12})"_s)->durationSeconds, 12.0);
}

// Loading must not erase what it can't use: the text under the key is still the same afterwards.
TEST_F(VideoDubTaskStoreTest, TreatsUnusableTextsAsNoTaskAndKeepsThem)
{
    const struct {
        const char *name;
        QString text;
    } rows[] = {
        {"notJson", u"{broken"_s},
        {"list", u"[1]"_s},
        {"noSource", uR"({"jobId":"job_1"})"_s},
        {"idLeavingItsFolder", uR"({"jobId":"../x","sourceVideoPath":"/s.mp4"})"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(stored(row.text));
        EXPECT_EQ(preferences->getString(VideoDubTaskStore::kKey), row.text);
    }
}

TEST_F(VideoDubTaskStoreTest, SavesReplacesAndClears)
{
    VideoDubActiveTask task;
    task.jobId = u"job_1"_s;
    task.sourceVideoPath = u"/d/s.mp4"_s;
    task.durationSeconds = 3.25;
    task.voice = u"Kore"_s;
    EXPECT_TRUE(run(store.save(task)));
    EXPECT_EQ(store.load(), task);
    // The whole text is compared, so the order of the keys counts, and the defaults for fields the
    // test never set are written out too. 3.25 is exact in binary and prints unchanged.
    EXPECT_EQ(preferences->getString(VideoDubTaskStore::kKey),
        uR"({"jobId":"job_1","sourceVideoPath":"/d/s.mp4","displayName":"","durationSeconds":3.25,)"
        uR"("targetLanguage":"kk","voice":"Kore","monitoringPaused":false,"finalizationPending":false})"_s);
    // There is one key for one task, so a second save replaces the first.
    task.jobId = u"job_2"_s;
    run(store.save(task));
    EXPECT_EQ(store.load()->jobId, u"job_2"_s);
    EXPECT_TRUE(run(store.clear()));
    EXPECT_FALSE(store.load());
}

} // namespace
} // namespace video_dub_task_store_test
