#include "app/config/api_settings.h"
#include "app/platform/http/qt_http_client.h"
#include "app/services/speech_models/ai_secretary_model_catalog.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/utils/errors/format_error.h"
#include "tests/support/backend_stand_in.h"
#include "tests/support/fake_clock.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

const QString kLegacy = u"/api/ai-assistant/secretary/models/manifest"_s;
const QString kUnified = u"/api/downloads/models/manifest"_s;

// One digit fills both the id and the digest, so '1' and '2' give two releases that differ in
// each, while the other fields stay equal unless passed in.
ordered_json entry(char digit, const std::string &version, const std::string &name = "Vospel ASR")
{
    return {{"id", std::string(32, digit)}, {"name", name}, {"version", version}, {"platform", "all"},
        {"runtimeId", "vospel-asr-v1"}, {"format", "vspl"}, {"sizeBytes", 4096}, {"sha256", std::string(64, digit)}};
}

StandInAnswer unified(std::vector<ordered_json> entries, qint64 revision = 4)
{
    ordered_json root = {{"success", true}, {"catalogRevision", revision}, {"activeModels", entries}};
    return StandInAnswer::json(QByteArray::fromStdString(json::compact(root)));
}

// Reshapes a unified entry into the legacy form: a platform of its own, a download URL, and no
// format. Without a model the "model" key is still sent, as JSON null. Without withAutoUpdate the
// flag is left out altogether, which is not the same as sending false.
StandInAnswer legacy(const std::optional<ordered_json> &model, int schema = 2, bool withAutoUpdate = true)
{
    ordered_json root = {{"schemaVersion", schema}, {"revision", 3}};
    if (withAutoUpdate)
        root["autoUpdateEnabled"] = true;
    ordered_json release;
    if (model) {
        release = *model;
        release["platform"] = "macos";
        release["downloadUrl"] = "https://api.zelmora.kz/asr.vspl";
        release.erase("format");
    }
    root["model"] = release;
    return StandInAnswer::json(QByteArray::fromStdString(json::compact(root)));
}

// A default Outcome stands for a resolve that found no model and threw nothing, which is why some
// rows expect just {}.
struct Outcome {
    QString version; // of the chosen model; empty for none
    ModelCatalogOrigin origin = ModelCatalogOrigin::None;
    QString failure; // the text of what resolve threw
};

struct Scenario {
    std::optional<StandInAnswer> unifiedAnswer;
    std::optional<StandInAnswer> legacyAnswer; // none: 404
    bool signedIn = true;
};

class CatalogRun {
public:
    CatalogRun()
        : m_previous(ApiSettings::current())
    {
        ApiSettings settings;
        settings.primaryBaseUrl = u"https://api.zelmora.kz"_s;
        ApiSettings::install(settings);
    }
    ~CatalogRun() { ApiSettings::install(m_previous); }

    // Turns the three ways a resolve can end into one value: a model, no model, or an exception
    // whose text is kept. A result without a model leaves the same defaults as no result at all.
    Outcome resolve(const Scenario &scenario)
    {
        if (scenario.unifiedAnswer)
            standIn.route("GET", kUnified, *scenario.unifiedAnswer);
        if (scenario.legacyAnswer)
            standIn.route("GET", kLegacy, *scenario.legacyAnswer);
        QtHttpClient client(standIn.clientOptions());
        const bool signedIn = scenario.signedIn;
        AiSecretaryModelCatalog catalog(client, clock, [signedIn]() -> QCoro::Task<HttpHeaders> {
            // Being signed out is shown by a throw from the header callback, not by empty headers;
            // the catalogue has to catch it and go on with the unified manifest.
            if (!signedIn)
                throw AiSecretaryRuntimeException(u"sign in"_s, AiSecretaryRuntimeException::kSignInRequired);
            co_return HttpHeaders {{"Authorization", "Bearer t"}, {"X-Device-ID", "dev_linux_1"}};
        });
        RunTaskOptions options;
        // The requests run on real network code that the fake clock knows nothing about, so
        // runTask is told while any are still open.
        options.outsideWorkPending = [&client] { return client.activeRequestCount() > 0; };
        Outcome outcome;
        try {
            const std::optional<AiSecretaryCatalogResult> result = runTask(clock, catalog.resolve(), options);
            if (result && result->model) {
                outcome.version = result->model->version;
                outcome.origin = result->origin;
            }
        } catch (const UserError &failure) {
            // Takes message(), the QString the user reads; the handler below has to decode what()
            // from UTF-8.
            outcome.failure = failure.message();
        } catch (const std::exception &failure) {
            outcome.failure = QString::fromUtf8(failure.what());
        }
        return outcome;
    }

    BackendStandIn standIn {{u"api.zelmora.kz"_s}};
    FakeClock clock;

private:
    // Copied in the initialiser list, before the constructor body installs the test settings;
    // taken later it would hold those instead.
    ApiSettings m_previous;
};

} // namespace

// Versions compare by number: 1.10.0 beats 1.2.0, though as text it would sort lower. Equal
// versions, 1.4.0 in both manifests, go to legacy, while a unified 1.5.0 beats a legacy 1.4.0.
// Versions that cannot be read leave the first entry in place.
TEST(AiSecretaryModelCatalog, ChoosesBetweenTheUnifiedAndTheLegacyCatalogue)
{
    using O = ModelCatalogOrigin;
    // One bad entry discards the whole unified answer: with a 90-character name beside a good
    // 1.0.0, nothing is chosen. A legacy manifest of schema 3 is passed over, so unified 1.0.0
    // wins although legacy offers 2.0.0. Errors surface when unified has no model to offer, as
    // with the 401 and 502 rows, whereas a legacy 404 counts as no model.
    const struct {
        const char *name;
        Scenario scenario;
        Outcome expected;
    } rows[] = {
        {"signedOutUsesTheUnifiedModel", {unified({entry('1', "1.0.0")}), std::nullopt, false},
            {u"1.0.0"_s, O::Unified}},
        {"signedOutWithNothingFails", {unified({}), std::nullopt, false},
            {{}, O::None, u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s}},
        {"a90CharacterNameSpoilsTheUnifiedAnswer",
            {unified({entry('1', "1.0.0", std::string(40, 'n')), entry('2', "1.1.0", std::string(90, 'n'))}),
                std::nullopt},
            {}},
        {"1.10.0Over1.2.0", {unified({entry('1', "1.2.0"), entry('2', "1.10.0")}), std::nullopt},
            {u"1.10.0"_s, O::Unified}},
        {"unreadableVersionsKeepTheFirst", {unified({entry('1', "first"), entry('2', "second")}), std::nullopt},
            {u"first"_s, O::Unified}},
        {"schema3FallsBackToUnified", {unified({entry('1', "1.0.0")}), legacy(entry('2', "2.0.0"), 3)},
            {u"1.0.0"_s, O::Unified}},
        {"noAutoUpdateFlagFails", {unified({}), legacy(entry('2', "2.0.0"), 2, false)},
            {{}, O::None, u"Unsupported model catalog"_s}},
        {"aTieGoesToLegacy", {unified({entry('1', "1.4.0")}), legacy(entry('2', "1.4.0"))}, {u"1.4.0"_s, O::Legacy}},
        {"aNewerUnifiedWins", {unified({entry('1', "1.5.0")}), legacy(entry('2', "1.4.0"))}, {u"1.5.0"_s, O::Unified}},
        {"legacy404WithAUnifiedModel", {unified({entry('1', "1.0.0")}), std::nullopt}, {u"1.0.0"_s, O::Unified}},
        {"legacy404AndNothingElse", {std::nullopt, std::nullopt}, {}},
        {"legacyRefusedSignIn", {std::nullopt, StandInAnswer::text("no", 401)},
            {{}, O::None, u"Сөйлеуді тану моделін жүктеу үшін аккаунтқа кіріңіз."_s}},
        {"legacyServerError", {std::nullopt, StandInAnswer::text("down", 502)},
            {{}, O::None, u"Model catalog unavailable (502)"_s}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new run for each row, since routes set for one row would otherwise still answer in the
        // next.
        CatalogRun run;
        const Outcome outcome = run.resolve(row.scenario);
        EXPECT_EQ(outcome.version, row.expected.version);
        EXPECT_EQ(outcome.origin, row.expected.origin);
        EXPECT_EQ(outcome.failure, row.expected.failure);
    }
}

TEST(AiSecretaryModelCatalog, SendsBothRequestsWithTheirQueriesAndHeadersAndTheUnifiedOneBareWhenSignedOut)
{
    CatalogRun signedIn;
    // Neither manifest offers a model here; the test looks at the requests alone and ignores the
    // outcome.
    signedIn.resolve({unified({}), legacy(std::nullopt)});
    const std::vector<StandInRequest> legacyRequests = signedIn.standIn.requests("GET", kLegacy);
    const std::vector<StandInRequest> unifiedRequests = signedIn.standIn.requests("GET", kUnified);
    ASSERT_EQ(legacyRequests.size(), 1u);
    ASSERT_EQ(unifiedRequests.size(), 1u);
    using Query = QList<std::pair<QString, QString>>;
    // Compares the complete query list, so an extra parameter on the legacy request fails too; the
    // unified checks below look up single values.
    EXPECT_EQ(legacyRequests[0].query, Query({{u"platform"_s, u"macos"_s}}));
    EXPECT_EQ(unifiedRequests[0].queryValue(u"app"_s), u"zelmora"_s);
    EXPECT_EQ(unifiedRequests[0].queryValue(u"platform"_s), u"macos"_s);
    EXPECT_EQ(unifiedRequests[0].queryValue(u"family"_s), u"vospel-asr"_s);
    EXPECT_EQ(legacyRequests[0].headers.value("Authorization"), "Bearer t");
    EXPECT_EQ(unifiedRequests[0].headers.value("X-Device-ID"), "dev_linux_1");

    CatalogRun signedOut;
    // The legacy manifest is served here as well, so the missing request shows that a signed-out
    // catalogue does not ask for it.
    signedOut.resolve({unified({entry('1', "1.0.0")}), legacy(std::nullopt), false});
    EXPECT_TRUE(signedOut.standIn.requests("GET", kLegacy).empty());
    ASSERT_EQ(signedOut.standIn.requests("GET", kUnified).size(), 1u);
    EXPECT_FALSE(signedOut.standIn.requests("GET", kUnified)[0].headers.contains("Authorization"));
}
