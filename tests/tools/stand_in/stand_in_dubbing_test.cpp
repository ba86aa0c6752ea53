/*
 * Takes dubbing jobs through their life over the wire: a multipart upload creates one, and further
 * requests look at it, pause and resume it, fetch its speech and delete it. The fixture registers
 * the dubbing routes as it is built, and the tests ask the dubbing object itself for the ids of
 * the jobs it made. Looking at a job is what moves it on, so the number and order of the status
 * requests are part of the first test.
 */
#include "app/platform/http/multipart_body.h"
#include "app/platform/http/qt_http_client.h"
#include "tests/support/network_task.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_dubbing.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;
using ordered_json = nlohmann::ordered_json;

namespace {

class StandInDubbingTest : public testing::Test {
protected:
    StandInDubbingTest()
        : client(backEnd.clientOptions())
    {
        dubbing.serve(backEnd);
    }

    HttpResponse send(QByteArray method, const QString &path)
    {
        return runNetworkTask(client.send(HttpRequest(std::move(method), backEnd.url(path))));
    }
    ordered_json json(QByteArray method, const QString &path)
    {
        return ordered_json::parse(send(std::move(method), path).body.toStdString(), nullptr, false);
    }
    HttpResponse upload(const QByteArray &audio, const QByteArray &seconds)
    {
        MultipartBody form;
        form.addField(u"TargetLanguage"_s, "kk");
        form.addField(u"DurationSeconds"_s, seconds);
        form.addField(u"Voice"_s, "Puck");
        // Empty audio leaves the file part out of the form altogether, rather than sending an
        // empty file.
        if (!audio.isEmpty())
            form.addFile(u"AudioFile"_s, u"vd_1.wav"_s, audio);
        HttpRequest request("POST", backEnd.url(u"/api/VideoDub"_s));
        request.setMultipart(form);
        return runNetworkTask(client.send(std::move(request)));
    }

    // Comes before client, which is built from its options.
    BackendStandIn backEnd;
    StandInDubbing dubbing;
    QtHttpClient client;
};

TEST_F(StandInDubbingTest, AJobReadiesOnePassagePerLookHoldsWhilePausedAndCompletes)
{
    // Four bytes are enough for sound here, and 2.5 seconds make a job of two passages, the
    // totalCount read below.
    ASSERT_EQ(upload("RIFF", "2.5").status, 200);
    ASSERT_EQ(dubbing.jobIds().size(), 1);
    const QString job = u"/api/VideoDub/"_s + dubbing.jobIds().first();
    EXPECT_EQ(dubbing.job(dubbing.jobIds().first())->voice, u"Puck"_s);
    EXPECT_EQ(send("GET", job + u"/segments/0/audio"_s).status, 404); // not ready yet

    EXPECT_EQ(json("GET", job)["status"], "Synthesizing");
    EXPECT_EQ(send("POST", job + u"/pause"_s).status, 200);
    // This look finds the job paused and readies nothing: readyCount is still the 1 left by the
    // look before the pause.
    EXPECT_EQ(json("GET", job)["status"], "Paused");
    const ordered_json held = json("GET", job + u"/segments"_s);
    EXPECT_EQ(held["totalCount"], 2);
    EXPECT_EQ(held["readyCount"], 1);
    const qint64 firstSpeechMs = held["segments"][0]["audioDurationMs"].get<qint64>();
    // The served bytes must equal speech() of the announced length, so the same length has to give
    // the same bytes every time.
    EXPECT_EQ(send("GET", job + u"/segments/0/audio"_s).body, StandInDubbing::speech(firstSpeechMs));
    EXPECT_EQ(send("GET", job + u"/segments/1/audio"_s).status, 404);

    send("POST", job + u"/resume"_s);
    EXPECT_EQ(json("GET", job)["status"], "Synthesizing");
    // The second look after the resume completes the job; an added status request before it would
    // shift these expectations.
    const ordered_json done = json("GET", job);
    EXPECT_EQ(done["status"], "Completed");
    EXPECT_EQ(done["dubbingAvailable"], true);
    EXPECT_EQ(json("GET", job + u"/timeline"_s)["segments"].size(), 2u);
    EXPECT_EQ(send("DELETE", job).status, 200);
    EXPECT_EQ(send("GET", job).status, 404);
}

TEST_F(StandInDubbingTest, RefusesUploadsWithoutSoundOrLengthAndUnknownJobs)
{
    EXPECT_EQ(upload({}, "3").status, 400);
    EXPECT_EQ(upload("RIFF", "0").status, 400);
    // A refused upload leaves no job behind.
    EXPECT_TRUE(dubbing.jobIds().isEmpty());
    EXPECT_EQ(send("GET", u"/api/VideoDub/stand-in-dub-9"_s).status, 404);
    EXPECT_EQ(send("POST", u"/api/VideoDub/stand-in-dub-9/pause"_s).status, 404);
    // Fixed endpoints win over the jobs' prefix.
    EXPECT_EQ(json("GET", u"/api/VideoDub/readiness"_s)["ready"], true);
}

} // namespace
