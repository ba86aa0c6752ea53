#include "app/platform/http/qt_http_client.h"
#include "app/services/read_aloud/zelmora_tts_book_reader.h"
#include "app/services/read_aloud/zelmora_tts_speaker_names.h"
#include "app/services/read_aloud/zelmora_tts_voice_preferences.h"
#include "app/storage/memory_store.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_http_client.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using Prefs = ZelmoraTtsVoicePreferences;

namespace {

// Must equal the path of the fixture's default URL, because the fake answers are registered under
// it.
const QString kPopularPath = u"/api/tts/voices/popular"_s;

// Preferences over a memory store and the given client, recording every choice sent to the server.
struct VoiceFixture {
    // Declared ahead of `prefs`, as are the store and the list, so that they are destroyed after
    // the object that uses them.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    QStringList sent;
    std::unique_ptr<Prefs> prefs;

    // The client is held by reference and must outlive the fixture, so each test declares it
    // first. The send callback captures `this`, so the fixture must not be moved or copied.
    explicit VoiceFixture(HttpClient &http, QUrl url = QUrl(u"https://api.zelmora.test/api/tts/voices/popular"_s))
    {
        prefs = std::make_unique<Prefs>(Prefs::Dependencies {
            .openStore = [store = store]() -> QCoro::Task<std::shared_ptr<KvStore>> { co_return store; },
            .http = http,
            .popularUrl = url,
            .clock = clock,
            .sendChoice = [this](QString voice) -> QCoro::Task<bool> {
                // Reports success at once, so a test sees only whether and with what name a choice
                // was sent.
                sent.append(voice);
                co_return true;
            }});
    }

    void put(const QString &key, const QString &value) { runTask(clock, store->setString(key, value)); }
};

} // namespace

TEST(ZelmoraTtsSpeakerNames, CodesPrefixesAndSlugsGetTheirLabels)
{
    // Codes are trimmed and matched without regard to case. The audiobook prefix has to be tried
    // as its own case, since "BOOK2_TEST_01" also begins with "BOOK". In the remainder "TEST"
    // becomes "Test" but the short "KZ" keeps its capitals. A name of underscores alone would
    // leave no words, so it is shown as it is.
    const struct {
        const char *name;
        QString code;
        QString label;
    } rows[] = {
        {"lowerCaseWithSpaces", u" f2 "_s, u"Айгүл (әйел)"_s},
        {"fixedBook", u"BOOK_ULPAN"_s, u"Кітап · Ұлпан"_s},
        {"audiobookBeforeBook", u"BOOK2_TEST_01"_s, u"Аудиокітап · Test 01"_s},
        {"news", u"NEWS_KZ"_s, u"Жаңалықтар · KZ"_s},
        {"alreadyALabel", u"  Арман (Терең дауыс) "_s, u"Арман (Терең дауыс)"_s},
        {"onlyUnderscores", u"___"_s, u"___"_s},
        {"plainSlug", u"deep_voice_x"_s, u"Deep Voice X"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ZelmoraTtsSpeakerNames::speakerDisplayName(row.code), row.label);
    }
}

TEST(ZelmoraTtsVoicePreferences, IndexInIgnoresCaseAndSpacesButNotBlankNames)
{
    // A blank or absent name gives -1 just as an unknown one does, so callers have one value to
    // test for.
    const QStringList speakers {u"F2"_s, u"Айгүл"_s};
    EXPECT_EQ(Prefs::indexIn(speakers, u"  айгүл "_s), 1);
    EXPECT_EQ(Prefs::indexIn(speakers, u"  "_s), -1);
    EXPECT_EQ(Prefs::indexIn(speakers, std::nullopt), -1);
    EXPECT_EQ(Prefs::indexIn(speakers, u"M2"_s), -1);
}

TEST(ZelmoraTtsVoicePreferences, SaveStoresAndSendsValidNamesOnly)
{
    FakeHttpClient http;
    VoiceFixture fixture(http);
    // A name of 81 characters is refused as a whole: nothing is stored under either key and
    // nothing is sent.
    runTask(fixture.clock, fixture.prefs->save(QString(81, u'a'), u"book-1"_s));
    EXPECT_TRUE(fixture.store->getKeys().isEmpty());
    EXPECT_TRUE(fixture.sent.isEmpty());

    // Name and book id are both trimmed before use, so the key ends in "book-1" without blanks.
    // Two keys are written but the choice is sent once.
    runTask(fixture.clock, fixture.prefs->save(u" F2 "_s, u" book-1 "_s));
    EXPECT_EQ(fixture.store->getString(Prefs::kPreferredKey), u"F2"_s);
    EXPECT_EQ(fixture.store->getString(u"zelmora_tts_voice_book_book-1"_s), u"F2"_s);
    EXPECT_EQ(fixture.sent, QStringList {u"F2"_s});
}

TEST(ZelmoraTtsVoicePreferences, LoadPrefersTheBookThenTheChoiceThenTheFreshPopularVoice)
{
    FakeHttpClient http;
    VoiceFixture fixture(http);
    fixture.put(Prefs::kPopularKey, u"POP"_s);
    // Stamping the cached voice with the present time makes it fresh; that is why the final check
    // can demand that no request was made.
    runTask(fixture.clock, fixture.store->setInt(Prefs::kPopularAtKey, fixture.clock.nowUtcMs()));
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->load(u"b"_s)), u"POP"_s);
    // Each step adds a stronger source without removing the weaker ones, so the result shows
    // precedence and not mere presence.
    fixture.put(Prefs::kPreferredKey, u"M2"_s);
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->load(u"b"_s)), u"M2"_s);
    fixture.put(Prefs::bookKey(u"b"_s), u"F2"_s);
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->load(u"b"_s)), u"F2"_s);
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->load(std::nullopt)), u"M2"_s); // no book key: no book voice
    EXPECT_TRUE(http.requests().empty());
}

TEST(ZelmoraTtsVoicePreferences, ASlowBackEndGivesNoneAfterTheWaitAndStillFillsTheCache)
{
    FakeHttpClient http;
    FakeHttpAnswer held = FakeHttpAnswer::json(R"({"speaker":"F2"})");
    // A held answer keeps the request open until `releaseHeld`, which stands for a slow server.
    held.held = true;
    http.answer("GET", kPopularPath, held);
    VoiceFixture fixture(http);

    const qint64 before = fixture.clock.steadyMicros();
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->load(std::nullopt)), std::nullopt);
    // The wait is 1.2 s, counted in microseconds on the fake clock. Giving up on waiting does not
    // cancel the fetch, as the next check shows.
    EXPECT_EQ(fixture.clock.steadyMicros() - before, 1200000);
    EXPECT_TRUE(fixture.prefs->isFetching());
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].headers.value("Accept"), QByteArray("application/json"));

    http.releaseHeld();
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular()), u"F2"_s); // joins the running fetch
    EXPECT_EQ(fixture.store->getString(Prefs::kPopularKey), u"F2"_s);
    // Still one request: the refresh took the result of the fetch that `load` had started instead
    // of opening a second.
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST(ZelmoraTtsVoicePreferences, AFailedOrTimedOutFetchKeepsTheCachedVoice)
{
    FakeHttpClient http;
    FakeHttpAnswer silent = FakeHttpAnswer::json(R"({"speaker":"F2"})");
    silent.held = true;
    // The first answer arrives at once but cannot be parsed; the second is never released, so only
    // the time limit can end it.
    http.answerSequence("GET", kPopularPath, {FakeHttpAnswer::json("<html>"), silent});
    VoiceFixture fixture(http);
    fixture.put(Prefs::kPopularKey, u"OLD"_s);
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular(true)), u"OLD"_s); // not JSON: a failure
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular(true)), u"OLD"_s); // the 4 s limit
    EXPECT_EQ(fixture.store->getString(Prefs::kPopularKey), u"OLD"_s);
    // A failure leaves no fetch time behind, so the old voice is not mistaken for a newly
    // confirmed one.
    EXPECT_FALSE(fixture.store->getInt(Prefs::kPopularAtKey).has_value());
}

TEST(ZelmoraTtsVoicePreferences, A404ClearsThePopularVoiceForSixHoursOverTheStandIn)
{
    BackendStandIn standIn;
    // The order counts: the first request gets the 404 and the second a voice padded with blanks,
    // which must come back trimmed.
    standIn.routeSequence("GET", kPopularPath,
        {StandInAnswer::json(R"({"message":"none"})", 404), StandInAnswer::json(R"({"speaker":" M2 "})")});
    QtHttpClient client(standIn.clientOptions());
    VoiceFixture fixture(client, standIn.url(kPopularPath));
    fixture.put(Prefs::kPopularKey, u"OLD"_s);

    // The 4 s limit runs on the fake clock: it must not move while the real server answers.
    RunTaskOptions network;
    // Tells `runTask` that work outside the fake clock is under way for as long as a fetch is
    // running.
    network.outsideWorkPending = [&fixture] { return fixture.prefs->isFetching(); };
    // Unlike a failed fetch, a 404 is an answer: the old voice is removed and the absence itself
    // is remembered.
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular(), network), std::nullopt);
    EXPECT_FALSE(fixture.store->getString(Prefs::kPopularKey).has_value());
    // Five hours on, the remembered absence still holds and no request goes out. Two more make
    // seven, past the six-hour limit, and the server is asked again.
    fixture.clock.advance(std::chrono::hours(5));
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular(), network), std::nullopt);
    EXPECT_EQ(standIn.requests("GET", kPopularPath).size(), 1u);

    fixture.clock.advance(std::chrono::hours(2));
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular(), network), u"M2"_s);
    EXPECT_EQ(standIn.requests("GET", kPopularPath).size(), 2u);
    EXPECT_EQ(standIn.requests()[1].headers.value("Accept"), QByteArray("application/json"));
}

TEST(ZelmoraTtsVoicePreferences, AFetchTimeInTheFutureIsNotFresh)
{
    FakeHttpClient http;
    http.answer("GET", kPopularPath, FakeHttpAnswer::json(R"({"speaker":"F2"})"));
    VoiceFixture fixture(http);
    // The stamp lies one minute ahead, as after the device clock was set back. Its age is negative
    // and so below any limit, which is why a check of the upper bound alone would wrongly call it
    // fresh.
    runTask(fixture.clock, fixture.store->setInt(Prefs::kPopularAtKey, fixture.clock.nowUtcMs() + 60000));
    EXPECT_EQ(runTask(fixture.clock, fixture.prefs->refreshPopular()), u"F2"_s);
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST(ZelmoraTtsVoicePreferences, AdoptRemoteChoiceKeepsAStoredChoice)
{
    FakeHttpClient http;
    VoiceFixture fixture(http);
    // Absent, blank and overlong values are all ignored, which leaves the key free for the valid
    // name that follows.
    for (const std::optional<QString> &value :
        {std::optional<QString>(), std::optional(u"  "_s), std::optional(QString(81, u'x'))}) {
        runTask(fixture.clock, fixture.prefs->adoptRemoteChoice(value));
        EXPECT_FALSE(fixture.store->getString(Prefs::kPreferredKey).has_value());
    }
    runTask(fixture.clock, fixture.prefs->adoptRemoteChoice(u" F2 "_s));
    EXPECT_EQ(fixture.store->getString(Prefs::kPreferredKey), u"F2"_s);
    // The remote choice only fills an empty place, so "M2" does not replace the "F2" already
    // stored.
    runTask(fixture.clock, fixture.prefs->adoptRemoteChoice(u"M2"_s));
    EXPECT_EQ(fixture.store->getString(Prefs::kPreferredKey), u"F2"_s);
    EXPECT_TRUE(fixture.sent.isEmpty()); // a remote choice is not sent back
}
