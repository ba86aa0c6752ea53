#include "plugins/zelmora_video_translate_plugin/src/video_dub_exceptions.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_service.h"
#include "tests/support/account_stand_in.h"
#include "tests/support/qstring_printer.h"

#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace video_dub_service_test {
namespace {

// gtest builds a new fixture for each test, so a test may change m_token or write into m_folder
// without affecting the next one.
class VideoDubServiceTest : public testing::Test, public AccountStandIn {
protected:
    // Both callbacks capture this, so a service must not outlive the fixture. Used as a temporary,
    // as in run(service()->createJob(...)), the unique_ptr lives until the full expression ends,
    // so the service still exists while run() drives its task.
    std::unique_ptr<VideoDubService> service()
    {
        VideoDubConfig config;
        config.buildApiUrl = [this](QString path) { return session.api.apiUrl(path); };
        // The token is read when the service asks for it, not when the service is built, so a test
        // can change m_token between calls.
        config.authTokenProvider = [this]() -> QCoro::Task<std::optional<QString>> {
            const std::optional<QString> token = m_token;
            co_return token;
        };
        return std::make_unique<VideoDubService>(std::move(config), transport());
    }

    // The QFile closes and flushes when it goes out of scope, so the content is on disk once the
    // path is returned. WriteOnly truncates, so calling this again rewrites the same five bytes.
    QString audioFile()
    {
        const QString path = m_folder.filePath(u"vd_1.m4a"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("sound");
        return path;
    }

    // Turns the expected failure into its text. The catch also takes classes derived from
    // VideoDubException; an exception of another kind passes through and fails the test under its
    // own name.
    template<typename T>
    QString failureOf(QCoro::Task<T> task)
    {
        try {
            run(std::move(task));
        } catch (const VideoDubException &failure) {
            return failure.message();
        }
        // A call that succeeds against expectation gives this marker, which shows up in the
        // mismatch as a readable reason.
        return u"no failure"_s;
    }

    // QMap sorts by key, so the tests don't depend on the order of the parts in the request.
    // insert() replaces, so of two parts with the same name the later one stays.
    static QMap<QString, StandInRequest::Part> partsByName(const StandInRequest &sent)
    {
        QMap<QString, StandInRequest::Part> parts;
        for (const StandInRequest::Part &part : sent.parts)
            parts.insert(part.name, part);
        return parts;
    }

    std::optional<QString> m_token = u"t0k"_s;
    QTemporaryDir m_folder;
};

// The form is checked on a good reply first, then the failure texts row by row. A success status
// is not enough: an id that is empty or would climb out of a folder, like ../x, still fails the
// call.
TEST_F(VideoDubServiceTest, CreateJobSendsTheFormAndTakesOnlyASafeJobId)
{
    backEnd.route("POST", u"/api/VideoDub"_s, StandInAnswer::json(R"({"jobId":"job_42"})"));
    EXPECT_EQ(run(service()->createJob(audioFile(), u"kk"_s, QString(), 7)), u"job_42"_s);
    // A copy, so it stays valid however many requests the loop below adds.
    const StandInRequest sent = backEnd.requests().back();
    EXPECT_EQ(sent.headers.value("Authorization"), "Bearer t0k");
    // The stand-in keeps parts by name.
    const QMap<QString, StandInRequest::Part> parts = partsByName(sent);
    EXPECT_EQ(parts.keys(), (QStringList {u"AudioFile"_s, u"DurationSeconds"_s, u"TargetLanguage"_s}));
    EXPECT_EQ(parts[u"DurationSeconds"_s].content, "7.000"); // and no "Voice" for an empty voice
    EXPECT_EQ(parts[u"TargetLanguage"_s].content, "kk");
    EXPECT_EQ(parts[u"AudioFile"_s].fileName, u"vd_1.m4a"_s);
    EXPECT_EQ(parts[u"AudioFile"_s].content, "sound");

    // The status is weighed before the body. The same error text is shown under 400 but gives way
    // to the authorisation text under 403. HTML under 200 reads as a server that is not updated
    // yet, while HTML under 502 gives the general text with the number in it.
    const struct {
        const char *name;
        QByteArray body;
        int status;
        QString message;
    } failures[] = {
        {"idThatLeavesItsFolder", R"({"jobId":"../x"})", 200, u"Видео тапсырмасын бастау мүмкін болмады"_s},
        {"noId", R"({"jobId":""})", 201, u"Видео тапсырмасын бастау мүмкін болмады"_s},
        {"htmlOnSuccess", "<html>ok</html>", 200,
            u"Видео аудару сервері әлі жаңартылмаған. Сервер жаңартылғаннан кейін қайта көріңіз."_s},
        {"serverText", R"({"error":"Video is too long"})", 400, u"Video is too long"_s},
        {"htmlOnFailure", "<html>502</html>", 502, u"Жүктеу сәтсіз (502)"_s},
        {"forbidden", R"({"error":"Video is too long"})", 403, u"Авторизация қажет"_s},
    };
    // Each pass sets the same route again, so the row's answer has to take the place of the
    // previous one.
    for (const auto &row : failures) {
        SCOPED_TRACE(row.name);
        backEnd.route("POST", u"/api/VideoDub"_s, StandInAnswer::json(row.body, row.status));
        EXPECT_EQ(failureOf(service()->createJob(audioFile(), u"kk"_s, u"Kore"_s, 12.5)), row.message);
    }
    // The last row was refused with 403, but its request was recorded in full, so the voice can be
    // read from it. Seconds carry three decimals: 12.5 goes out as 12.500, as 7 went out as 7.000
    // above.
    const QMap<QString, StandInRequest::Part> voiced = partsByName(backEnd.requests().back());
    EXPECT_EQ(voiced[u"DurationSeconds"_s].content, "12.500");
    EXPECT_EQ(voiced[u"Voice"_s].content, "Kore");
}

// Readiness needs both a success status and the JSON value true. The text "true" fails under 200,
// and a real true fails under 503, where the server's error text is shown instead.
TEST_F(VideoDubServiceTest, ReadinessAcceptsOnlyTheBooleanTrue)
{
    const QString notUpdated = u"Видео аудару сервері әлі жаңартылмаған. Сервер жаңартылғаннан кейін қайта көріңіз."_s;
    const struct {
        const char *name;
        QByteArray body;
        int status;
        QString message;
    } rows[] = {
        {"readyAsText", R"({"ready":"true"})", 200, notUpdated},
        {"notReadyWithReason", R"({"ready":false,"message":"Dubbing is disabled"})", 200, u"Dubbing is disabled"_s},
        {"htmlPage", "<!doctype html><html>down</html>", 503, notUpdated},
        {"errorStatus", R"({"ready":true,"error":"Warming up"})", 503, u"Warming up"_s},
        {"forbidden", "<html>no</html>", 403, u"Авторизация қажет"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", u"/api/VideoDub/readiness"_s, StandInAnswer::json(row.body, row.status));
        const QString message = failureOf(service()->ensureAvailable());
        EXPECT_EQ(message, row.message);
    }
    // The rows compare messages only. These two calls pin the exception type as well, for a wrong
    // kind of value and for an HTML page.
    backEnd.route("GET", u"/api/VideoDub/readiness"_s, StandInAnswer::json(R"({"ready":"true"})"));
    EXPECT_THROW(run(service()->ensureAvailable()), VideoDubUnavailableException);
    backEnd.route("GET", u"/api/VideoDub/readiness"_s, StandInAnswer::text("<html>down</html>", 503));
    EXPECT_THROW(run(service()->ensureAvailable()), VideoDubUnavailableException);

    backEnd.route("GET", u"/api/VideoDub/readiness"_s, StandInAnswer::json(R"({"ready":true})"));
    // The provider still returns a value here, but the request must leave without an Authorization
    // header and the readiness check must pass all the same.
    m_token = u""_s;
    EXPECT_NO_THROW(run(service()->ensureAvailable()));
    EXPECT_FALSE(backEnd.requests().back().headers.contains("Authorization"));
    EXPECT_EQ(backEnd.requests().back().headers.value("Accept"), "application/json");
}

// A short server text is shown, taken from error first and from message when error is null. Text
// that looks like an exception is replaced by the general message with the status, and 401 and 403
// ignore the body.
TEST_F(VideoDubServiceTest, StatusErrorsShowOnlySafeServerTexts)
{
    // The exception row uses the delimiter js because its JSON contains a bracket followed by a
    // quote, which would end a plain raw string early.
    const struct {
        const char *name;
        QByteArray body;
        int status;
        QString message;
    } rows[] = {
        {"jobNotFound", R"({"error":"Job not found"})", 500, u"Job not found"_s},
        {"messageWhenNoError", R"({"error":null,"message":"Job not found"})", 404, u"Job not found"_s},
        {"exceptionText", R"js({"error":"Exception: NullReference at Foo.Bar()"})js", 500, u"Сұраныс сәтсіз (500)"_s},
        {"forbiddenAnyBody", R"({"error":"Job not found"})", 403, u"Авторизация қажет"_s},
        {"unauthorized", "", 401, u"Авторизация қажет"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        backEnd.route("GET", u"/api/VideoDub/job_1"_s, StandInAnswer::json(row.body, row.status));
        EXPECT_EQ(failureOf(service()->getStatus(u"job_1"_s)), row.message);
    }
    backEnd.route("GET", u"/api/VideoDub/job_1"_s, StandInAnswer::json(R"({"status":"Running","progress":7})"));
    EXPECT_EQ(run(service()->getStatus(u"job_1"_s)).progress, 7);
}

TEST_F(VideoDubServiceTest, JobEndpointsUseTheirPathsMethodsAndHeaders)
{
    backEnd.route("POST", u"/api/VideoDub/job_1/pause"_s, StandInAnswer::json(R"({"status":"Paused"})"));
    backEnd.route("GET", u"/api/VideoDub/job_1/segments/3/audio"_s, StandInAnswer::text("\x01\x02pcm"));
    backEnd.route("DELETE", u"/api/VideoDub/job_1"_s, StandInAnswer::json("{}"));
    backEnd.route("GET", u"/api/VideoDub/job_1/timeline"_s,
        StandInAnswer::json(R"({"summary":"s","segments":[{"startMs":1,"endMs":2}]})"));

    // One service is kept for the whole test, since dispose() at the end has to act on the same
    // object that made the earlier calls.
    std::unique_ptr<VideoDubService> dubbing = service();
    EXPECT_TRUE(run(dubbing->pauseJob(u"job_1"_s)).isPaused());
    EXPECT_EQ(backEnd.requests().back().headers.value("Content-Type"), "application/json");
    const QString out = m_folder.filePath(u"3.pcm"_s);
    run(dubbing->downloadSegmentAudio(u"job_1"_s, 3, out));
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "\x01\x02pcm");
    EXPECT_NO_THROW(run(dubbing->deleteJob(u"job_1"_s)));
    EXPECT_EQ(run(dubbing->getTimeline(u"job_1"_s)).segments.size(), 1);

    // The count is taken first to prove that a bad id is refused before anything is sent: it must
    // be the same after the failed call.
    const size_t sent = backEnd.requests().size();
    EXPECT_EQ(failureOf(dubbing->getSegments(u"../x"_s)), u"Видео тапсырмасын бастау мүмкін болмады"_s);
    EXPECT_EQ(backEnd.requests().size(), sent);
    // After dispose() a call has to end in an HttpError instead of waiting for a reply.
    dubbing->dispose();
    EXPECT_THROW(run(dubbing->getStatus(u"job_1"_s)), HttpError);
}

} // namespace
} // namespace video_dub_service_test
