#include "app/config/api_config.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/account/auth_required_exception.h"
#include "app/services/script_conversion/script_conversion_api_service.h"
#include "app/services/script_conversion/script_direction.h"
#include "app/services/zaze_to_cyrillic/zaze2kz_ctc_service.h"
#include "tests/app/services/zaze_to_cyrillic/zaze2kz_test_lexicon.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/run_task.h"

#include <atomic>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {
const QString kChildren = u"بالالار"_s;

QByteArray testAsset()
{
    // Built once and shared by the tests; the returned QByteArray copies share their data.
    static const QByteArray asset
        = gzipZaze2KzBundle(writeZaze2KzBundle(testZaze2KzBundle({{{u"балалар"_s, 0, 200}}})));
    return asset;
}

// An asset reader that counts its reads and fails the first `failures` of them.
struct CountingAsset {
    // Held through a shared pointer because the service keeps its own copy of the reader, and the
    // test must see the same counter.
    std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
    // Copied when reader() is called, so it has to be set before that.
    int failures = 0;

    Zaze2KzCtcService::AssetReader reader() const
    {
        return [reads = reads, failures = failures] {
            // fetch_add returns the count before the increment. With failures = 1 the first read
            // compares 0 < 1 and throws, the second compares 1 < 1 and succeeds; failed reads are
            // counted too.
            if (reads->fetch_add(1) < failures)
                throw std::runtime_error("asset missing");
            return testAsset();
        };
    }
};

// Starts both conversions before waiting for either, as a QCoro::Task runs from the moment it is
// created. The texts are taken by value so that they live in the coroutine's frame; the service is
// a reference and has to outlive the task.
QCoro::Task<QStringList> convertTogether(Zaze2KzCtcService &service, QString a, QString b)
{
    QCoro::Task<QString> first = service.zaze2kaz(a);
    QCoro::Task<QString> second = service.zaze2kaz(b);
    const QString firstText = co_await std::move(first);
    const QString secondText = co_await std::move(second);
    co_return QStringList {firstText, secondText};
}
} // namespace

TEST(Zaze2KzCtcService, BlankInputLoadsNothing)
{
    FakeClock clock;
    CountingAsset asset;
    Zaze2KzCtcService service(clock, asset.reader());
    EXPECT_EQ(runTask(clock, service.zaze2kaz(u" \n\t"_s)), QString());
    EXPECT_EQ(runTask(clock, service.zaze2kaz(QString())), QString());
    EXPECT_EQ(asset.reads->load(), 0);
}

TEST(Zaze2KzCtcService, ConcurrentFirstCallsShareOneLoad)
{
    FakeClock clock;
    CountingAsset asset;
    Zaze2KzCtcService service(clock, asset.reader());
    const QStringList converted = runTask(clock, convertTogether(service, kChildren, u"z "_s + kChildren));
    // The capital belongs to the start of the text, not to the word: after "z " the same word
    // stays small.
    EXPECT_EQ(converted, (QStringList {u"Балалар"_s, u"z балалар"_s}));
    EXPECT_EQ(asset.reads->load(), 1);
    EXPECT_EQ(runTask(clock, service.zaze2kaz(kChildren)), u"Балалар"_s);
    EXPECT_EQ(asset.reads->load(), 1);
}

TEST(Zaze2KzCtcService, FailedLoadIsTriedAgain)
{
    FakeClock clock;
    CountingAsset asset;
    asset.failures = 1;
    Zaze2KzCtcService service(clock, asset.reader());
    EXPECT_THROW(runTask(clock, service.zaze2kaz(kChildren)), std::runtime_error);
    EXPECT_EQ(runTask(clock, service.zaze2kaz(kChildren)), u"Балалар"_s);
    // Two reads show that the failed load was not kept as the service's final state.
    EXPECT_EQ(asset.reads->load(), 2);
}

TEST(Zaze2KzCtcService, MixedLookalikeLettersAreTidied)
{
    // A token that mixes both scripts becomes Latin only if each Cyrillic letter in it has a Latin
    // twin; the ж in "Lоsжw" keeps the whole token as it is. A purely Latin run turns Cyrillic
    // when just a space separates it from a Cyrillic word and all its letters have look-alikes, so
    // a comma, a digit or the b in "ob" prevents it.
    const struct {
        const char *name;
        QString input;
        QString output;
    } rows[] = {
        {"noLatin", u"сәлем, ок"_s, u"сәлем, ок"_s},
        {"lowercaseToken", u"vіdеo"_s, u"video"_s},
        {"capitalToken", u"HЕLLО"_s, u"HELLO"_s},
        {"mixedCaseTakesCyrillicCase", u"Mоsсow"_s, u"Moscow"_s},
        {"letterWithoutTwinKeepsToken", u"Lоsжw"_s, u"Lоsжw"_s},
        {"runAfterCyrillicWord", u"сәлем ok"_s, u"сәлем ок"_s},
        {"runAfterComma", u"сәлем, ok"_s, u"сәлем, ok"_s},
        {"runAfterDigit", u"5 ok"_s, u"5 ok"_s},
        {"runBeforeCyrillicAtStart", u"Ok сәлем"_s, u"Ок сәлем"_s},
        {"capitalsAfterFirst", u"сәлем OK"_s, u"сәлем OK"_s},
        {"letterWithoutLookalike", u"сәлем ob"_s, u"сәлем ob"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(Zaze2KzCtcService::normalizeMixedLatinCyrillicTokens(row.input), row.output);
    }
}

class ScriptConversionFallback : public ::testing::Test {
protected:
    ScriptConversionFallback()
        : m_api(settings())
        , m_onDevice(m_clock, []() -> QByteArray { throw std::runtime_error("asset missing"); })
        , m_service(
              std::make_unique<QtHttpClient>(m_standIn.clientOptions()), m_api,
              [this]() -> QCoro::Task<std::optional<QString>> { co_return m_token; }, m_onDevice)
    {
    }

    static ApiSettings settings()
    {
        ApiSettings s;
        s.primaryBaseUrl = u"https://"_s + BackendStandIn::kDefaultHost;
        return s;
    }

    // Calling this again replaces the earlier answer, which lets one test go through several.
    void answer(StandInAnswer answer) { m_standIn.route("POST", u"/api/Zaze2Kz/convert"_s, std::move(answer)); }

    QString convert() { return runTask(m_clock, m_service.convertToKazakh(kChildren)); }

    BackendStandIn m_standIn;
    FakeClock m_clock;
    ApiConfig m_api;
    Zaze2KzCtcService m_onDevice;
    std::optional<QString> m_token = u"tok"_s;
    ScriptConversionApiService m_service;
};

TEST_F(ScriptConversionFallback, AsksTheServerWhenTheModelIsMissing)
{
    answer(StandInAnswer::json(R"({"result":"балалар"})"));
    EXPECT_EQ(convert(), u"балалар"_s);
    const std::vector<StandInRequest> log = m_standIn.requests("POST", u"/api/Zaze2Kz/convert"_s);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].headers.value("Authorization"), "Bearer tok");
    EXPECT_EQ(log[0].headers.value("Accept"), "application/json");
    EXPECT_EQ(log[0].headers.value("Content-Type"), "application/json");
    EXPECT_EQ(
        nlohmann::json::parse(log[0].body.toStdString()), nlohmann::json({{"zazeText", kChildren.toStdString()}}));

    // The token callback reads m_token anew for a request, so the change takes effect without
    // building another service. The optional still holds a value here, but an empty one adds no
    // header.
    m_token = QString();
    convert();
    EXPECT_FALSE(m_standIn.requests("POST", u"/api/Zaze2Kz/convert"_s).back().headers.contains("Authorization"));
}

TEST_F(ScriptConversionFallback, ServerFailures)
{
    // The text shown to the user comes from the body's message, then its error, then the plain
    // body, each trimmed, and a blank one is passed over. Only when nothing is left does the
    // general sentence with the status code appear.
    const struct {
        const char *name;
        StandInAnswer answer;
        QString message;
    } rows[] = {
        {"noObject", StandInAnswer::json("[1, 2]"), u"Сәйкестендіру сервисі түсініксіз жауап қайтарды"_s},
        {"noResult", StandInAnswer::json(R"({"result": null})"), u"Сәйкестендіру сервисі result қайтармады"_s},
        {"messageTrimmed", StandInAnswer::json(R"({"message": "  Сервер бос емес  "})", 500), u"Сервер бос емес"_s},
        {"errorWhenNoMessage", StandInAnswer::json(R"({"message": " ", "error": "Қате"})", 500), u"Қате"_s},
        {"plainBodyTrimmed", StandInAnswer::text(" overloaded \n", 503), u"overloaded"_s},
        {"emptyBody", StandInAnswer::text({}, 502), u"Сәйкестендіру сәтсіз аяқталды (502)"_s},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        answer(row.answer);
        // The authorisation failure is caught first, so that it cannot pass for an ordinary
        // UserError. Without the line after convert(), a call that returned normally would go
        // unnoticed.
        try {
            convert();
            ADD_FAILURE() << "no failure";
        } catch (const AuthRequiredException &) {
            ADD_FAILURE() << "not an authorisation failure";
        } catch (const UserError &error) {
            EXPECT_EQ(error.message(), row.message);
        }
    }
}

TEST_F(ScriptConversionFallback, RefusedAuthorisationAndBrokenBodies)
{
    for (const int status : {401, 403}) {
        answer(StandInAnswer::json(R"({"message":"no"})", status));
        try {
            convert();
            ADD_FAILURE() << "no failure";
        } catch (const AuthRequiredException &error) {
            // The server's own message is not used for these two statuses.
            EXPECT_EQ(error.message(), u"Authorization required"_s);
        }
    }
    // A body that is not JSON is not turned into a UserError here: the parser's exception reaches
    // the caller.
    answer(StandInAnswer::text("<html>"));
    EXPECT_THROW(convert(), nlohmann::json::parse_error);
}

TEST_F(ScriptConversionFallback, DisposedWhileTheServerConvertsTheCallStillEnds)
{
    StandInAnswer held = StandInAnswer::json(R"({"result":"балалар"})");
    held.gate = std::make_shared<StandInGate>();
    answer(held);
    QObject context;
    // The gate keeps its callback: a shared pointer to the gate in it would keep both alive for ever.
    held.gate->whenReached(&context, [this, gate = held.gate.get()] {
        // Disposes first and opens the gate afterwards, so the service is closed while the answer
        // is still held back. The call in progress must nevertheless deliver its result.
        m_service.dispose();
        gate->open();
    });

    EXPECT_EQ(convert(), u"балалар"_s);
    EXPECT_THROW(convert(), UserError); // later conversions find the client closed
}

TEST(ScriptConversionApiService, OnDeviceAnswerNeedsNoServer)
{
    FakeClock clock;
    CountingAsset asset;
    Zaze2KzCtcService onDevice(clock, asset.reader());
    BackendStandIn standIn;
    // Neither a server address nor a token is given, so the conversion can succeed only on the
    // device.
    const ApiConfig api(ApiSettings {});
    ScriptConversionApiService service(
        std::make_unique<QtHttpClient>(standIn.clientOptions()), api,
        []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; }, onDevice);
    EXPECT_EQ(runTask(clock, service.convertToKazakh(kChildren)), u"Балалар"_s);
    // Asks for the requests to any address, not just the conversion's.
    EXPECT_TRUE(standIn.requests().empty());
    EXPECT_EQ(scriptDirectionText(ScriptDirection::zazeToKyr), u"ScriptDirection.zazeToKyr"_s);
}
