/*
 * Finds the speech model release to offer by asking two catalogues and weighing their answers.
 * resolve gets the request headers first; a signed-out user can be served by the unified catalogue
 * alone. Otherwise both requests overlap: fetchUnified turns its failures into no result, while
 * fetchLegacy throws, and its error surfaces only when the unified side has no model to give. Both
 * read through fetchCatalog, which applies the time limits and cancellation, and the legacy
 * release wins a tie.
 */
#include "app/services/speech_models/ai_secretary_model_catalog.h"

#include "app/platform/http/http_client.h"
#include "app/platform/http/http_time_limit.h"
#include "app/platform/system/platform_words.h"
#include "app/services/speech_models/ai_secretary_runtime_exception.h"
#include "app/services/speech_models/encrypted_model_access.h"
#include "app/services/speech_models/model_state_error.h"
#include "app/services/speech_models/speech_model_texts.h"
#include "app/utils/async/clock.h"
#include "app/utils/errors/format_error.h"
#include "app/utils/json/json.h"
#include "app/utils/speech_models/model_version.h"

#include <QRegularExpression>
#include <QUrlQuery>
#include <cmath>

using namespace Qt::StringLiterals;

namespace {

const QString kUnifiedManifestPath = u"/api/downloads/models/manifest"_s;
const QString kLegacyManifestPath = u"/api/ai-assistant/secretary/models/manifest"_s;
const QString kUnifiedDownloadPath = u"/api/downloads/models/download/"_s;

// Status and body are handed back unjudged, since the two catalogues treat the same status
// differently: a 404 is no catalogue to both, but a 500 is an error only to the legacy one.
struct CatalogAnswer {
    int status = 0;
    QByteArray body;
};

// 15 s for the answer to start and another 15 s for its body, both on the injected clock.
// A cancelled stop aborts the call as the body limit does, and throws OperationCancelled instead of a timeout.
QCoro::Task<CatalogAnswer> fetchCatalog(
    HttpClient &client, Clock &clock, QUrl url, HttpHeaders headers, CancellationToken stop)
{
    HttpRequest request("GET", std::move(url));
    request.headers = std::move(headers);
    // Redirects come back as they are, so a 302 reaches the callers as a status other than 200 and
    // is refused, and the request headers are not carried on to another address.
    request.redirects = HttpRequest::Redirects::Return;
    // One token aborts the request for two reasons, the caller's stop and the body timer. The
    // catch below tells them apart by asking stop itself.
    CancellationToken bodyLimit;
    request.cancellation = bodyLimit;
    const Subscription stopping = stop.onCancel([bodyLimit]() mutable { bodyLimit.cancel(); });
    QCoro::Task<std::unique_ptr<HttpStream>> opening
        = openWithin(client, clock, AiSecretaryModelCatalog::kHeadersLimit, std::move(request));
    std::unique_ptr<HttpStream> stream = co_await std::move(opening);
    // Armed only once the stream is open, so a slow start does not eat into the body's time: 14 s
    // to open and 14 s to read succeed, though together they exceed 15 s.
    const ClockTimer timer
        = clock.singleShot(AiSecretaryModelCatalog::kBodyLimit, [bodyLimit]() mutable { bodyLimit.cancel(); });
    QByteArray body;
    try {
        body = co_await stream->readAll();
    } catch (const OperationCancelled &) {
        if (stop.isCancelled())
            throw;
        throw HttpError(HttpError::Kind::Timeout, u"catalogue body not read in time"_s);
    }
    co_return CatalogAnswer {stream->status(), body};
}

// Filters the legacy answer. Unified entries go through the like checks in unifiedReleaseJson
// before they are parsed.
bool isRecognitionRelease(const AiSecretaryModelRelease &release)
{
    return release.matchesPlatform() && release.runtimeId == QLatin1String(AiSecretaryModelRelease::kRuntimeId);
}

// compareModelVersions with an unreadable pair counting as equal.
int versionOrder(const AiSecretaryModelRelease &left, const AiSecretaryModelRelease &right)
{
    // Callers replace a release only on a result above 0, so an unreadable version never displaces
    // the one already held.
    return compareModelVersions(left.version, right.version).value_or(0);
}

// The catalogue revision: a number truncated to an integer, 0 when absent or past any count; none for a negative
// one.
std::optional<qint64> unifiedRevision(const ordered_json &root)
{
    const auto found = root.find("catalogRevision");
    if (found == root.end() || found->is_null())
        return 0;
    if (!found->is_number())
        return std::nullopt;
    // Truncated before the sign test: 7.9 counts as 7 and -0.5 as 0, while -1 is refused.
    const double value = std::trunc(found->get<double>());
    if (value < 0)
        return std::nullopt;
    return value <= double(kMostCatalogRevision) ? qint64(value) : 0;
}

// A unified entry as a release object, or none when the entry's filters skip it.
std::optional<ordered_json> unifiedReleaseJson(const ordered_json &entry)
{
    static const QRegularExpression idPattern(u"^[0-9a-f]{32}$"_s);
    if (!entry.is_object())
        return std::nullopt;
    const auto text = [&entry](const char *key) -> QString {
        const auto found = entry.find(key);
        return found != entry.end() && found->is_string() ? QString::fromStdString(found->get<std::string>())
                                                          : QString();
    };
    const QString id = text("id");
    if (!idPattern.match(id).hasMatch() || text("runtimeId") != QLatin1String(AiSecretaryModelRelease::kRuntimeId))
        return std::nullopt;
    const auto format = entry.find("format");
    // A missing or null format is accepted; only a format that is present and different rules the
    // entry out.
    if (format != entry.end() && !format->is_null() && (!format->is_string() || format->get<std::string>() != "vspl"))
        return std::nullopt;
    const QString platform = text("platform");
    if (platform != QLatin1String(PlatformWords::kSpeechModelPlatform)
        && platform != QLatin1String(PlatformWords::kAllPlatforms))
        return std::nullopt;
    ordered_json release = ordered_json::object();
    release["id"] = id.toStdString();
    // Missing fields are passed on as null, which leaves the verdict to fromJson instead of
    // silently skipping the entry. The contains test is needed because reading an absent key of a
    // const JSON object is undefined.
    for (const char *key : {"name", "version"})
        release[key] = entry.contains(key) ? entry[key] : ordered_json();
    release["platform"] = platform.toStdString();
    release["runtimeId"] = AiSecretaryModelRelease::kRuntimeId;
    for (const char *key : {"sizeBytes", "sha256"})
        release[key] = entry.contains(key) ? entry[key] : ordered_json();
    // The address is built from the id, so a download address in the entry itself has no effect.
    release["downloadUrl"] = EncryptedModelAccess::primaryEndpoint(kUnifiedDownloadPath + id).toString().toStdString();
    if (entry.contains("sourceFingerprint") && !entry["sourceFingerprint"].is_null())
        release["sourceFingerprint"] = entry["sourceFingerprint"];
    return release;
}

// primaryEndpoint can throw FormatError; fetchLegacy rewords it, and fetchUnified turns it into no
// result.
QUrl catalogUrl(const QString &path, const QList<std::pair<QString, QString>> &query)
{
    QUrl url = EncryptedModelAccess::primaryEndpoint(path);
    QUrlQuery items;
    for (const auto &[key, value] : query)
        items.addQueryItem(key, value);
    url.setQuery(items);
    return url;
}

} // namespace

AiSecretaryModelCatalog::AiSecretaryModelCatalog(HttpClient &client, Clock &clock, HeaderSource headers)
    : m_client(client)
    , m_clock(clock)
    , m_headers(std::move(headers))
{
}

// Cancellation can end as no result here too, which is why resolve checks stop again after waiting
// for this task.
QCoro::Task<std::optional<AiSecretaryCatalogResult>> AiSecretaryModelCatalog::fetchUnified(
    HttpHeaders headers, CancellationToken stop)
{
    try {
        QCoro::Task<std::optional<AiSecretaryCatalogResult>> fetch = unifiedOrThrow(std::move(headers), stop);
        std::optional<AiSecretaryCatalogResult> result = co_await std::move(fetch);
        co_return result;
    } catch (const std::exception &) {
        co_return std::nullopt; // best effort: the legacy catalogue speaks for failures
    }
}

// Reads the unified catalogue and picks its newest fitting release. A result from here always
// carries a model, because an answer without a fitting one gives none.
QCoro::Task<std::optional<AiSecretaryCatalogResult>> AiSecretaryModelCatalog::unifiedOrThrow(
    HttpHeaders headers, CancellationToken stop)
{
    const QUrl url = catalogUrl(kUnifiedManifestPath,
        {{u"app"_s, u"zelmora"_s}, {u"platform"_s, QString::fromLatin1(PlatformWords::kSpeechModelPlatform)},
            {u"family"_s, u"vospel-asr"_s}});
    QCoro::Task<CatalogAnswer> fetching = fetchCatalog(m_client, m_clock, url, std::move(headers), stop);
    const CatalogAnswer answer = co_await std::move(fetching);
    if (answer.status != 200 || answer.body.size() > AiSecretaryModelCatalog::kMaxBytes)
        co_return std::nullopt;
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(answer.body));
    // success must be the JSON value true; the number 1 or the text "true" does not pass.
    if (!root || !root->is_object() || !root->contains("success") || (*root)["success"] != true
        || !root->contains("activeModels") || !(*root)["activeModels"].is_array())
        co_return std::nullopt;
    const std::optional<qint64> revision = unifiedRevision(*root);
    // An unusable revision discards the whole answer, even if its releases are fine.
    if (!revision)
        co_return std::nullopt;
    std::optional<AiSecretaryModelRelease> best;
    size_t read = 0;
    for (const ordered_json &entry : (*root)["activeModels"]) {
        // Entries that the filters skip count as well, so a fitting release listed after the first
        // kMaxEntries is not considered.
        if (++read > AiSecretaryModelCatalog::kMaxEntries)
            break; // a catalogue lists a few releases: the rest of a list of 100,000 is not read
        const std::optional<ordered_json> releaseJson = unifiedReleaseJson(entry);
        if (!releaseJson)
            continue;
        // A release that fails validation spoils the whole answer (caught by fetchUnified).
        AiSecretaryModelRelease release = AiSecretaryModelRelease::fromJson(*releaseJson);
        // Only a strictly newer version replaces the best so far, so the first listed wins among
        // equals.
        if (!best || versionOrder(release, *best) > 0)
            best = std::move(release);
    }
    if (!best)
        co_return std::nullopt;
    co_return AiSecretaryCatalogResult {std::move(best), *revision, ModelCatalogOrigin::Unified};
}

// Reads the legacy catalogue, whose failures are meant to be seen: 401 and 403 ask for sign-in,
// other unexpected answers throw. A 404 gives none, and a valid catalogue without a fitting
// release gives a result with an empty model.
QCoro::Task<std::optional<AiSecretaryCatalogResult>> AiSecretaryModelCatalog::fetchLegacy(
    HttpHeaders headers, CancellationToken stop)
{
    QUrl url;
    try {
        url = catalogUrl(
            kLegacyManifestPath, {{u"platform"_s, QString::fromLatin1(PlatformWords::kSpeechModelPlatform)}});
    } catch (const FormatError &) {
        throw FormatError("Model catalogs require HTTPS");
    }
    QCoro::Task<CatalogAnswer> fetching = fetchCatalog(m_client, m_clock, url, std::move(headers), stop);
    const CatalogAnswer answer = co_await std::move(fetching);
    if (answer.status == 401 || answer.status == 403)
        throw AiSecretaryRuntimeException(SpeechModelTexts::signInToDownload);
    if (answer.status == 404)
        co_return std::nullopt;
    if (answer.status != 200)
        throw ModelStateError("Model catalog unavailable (" + std::to_string(answer.status) + ")");
    if (answer.body.size() > AiSecretaryModelCatalog::kMaxBytes)
        throw FormatError("Unsupported model catalog");
    const std::optional<ordered_json> root = json::parseBody(QByteArrayView(answer.body));
    if (!root || !root->is_object())
        throw FormatError("Unsupported model catalog");
    // The conditional yields a temporary that the reference keeps alive to the end of the
    // function. A missing field reads as null and fails the type tests below.
    const ordered_json &schema = root->contains("schemaVersion") ? (*root)["schemaVersion"] : ordered_json();
    const ordered_json &revision = root->contains("revision") ? (*root)["revision"] : ordered_json();
    // The schema is compared as a double, so 1.0 passes as 1. The revision must be written as an
    // integer, so 3.0 is refused here although unifiedRevision would take it.
    const bool schemaKnown = schema.is_number() && (schema.get<double>() == 1 || schema.get<double>() == 2);
    const bool revisionValid = revision.is_number_integer() && revision.get<qint64>() >= 0;
    if (!schemaKnown || !revisionValid || !root->contains("autoUpdateEnabled")
        || !(*root)["autoUpdateEnabled"].is_boolean())
        throw FormatError("Unsupported model catalog");
    // One past any count is none: kept, it would make every later revision look old.
    const qint64 counted = revision.get<qint64>() <= kMostCatalogRevision ? revision.get<qint64>() : 0;
    AiSecretaryCatalogResult result {std::nullopt, counted, ModelCatalogOrigin::Legacy};
    if (root->contains("model") && !(*root)["model"].is_null()) {
        // Parsing comes before the platform check, so a release that fails validation ends the
        // call even if it is meant for another platform.
        AiSecretaryModelRelease release = AiSecretaryModelRelease::fromJson((*root)["model"]);
        if (isRecognitionRelease(release))
            result.model = std::move(release);
    }
    co_return result;
}

// Decides which catalogue speaks. Legacy is the default when it has a model, and unified takes
// over if its version is strictly newer or legacy has no model or failed.
QCoro::Task<std::optional<AiSecretaryCatalogResult>> AiSecretaryModelCatalog::resolve(CancellationToken stop)
{
    HttpHeaders headers;
    bool signedOut = false;
    try {
        headers = co_await m_headers();
    } catch (const AiSecretaryRuntimeException &error) {
        // Only a missing sign-in is tolerated; any other failure to get the headers goes to the
        // caller.
        if (error.code() != AiSecretaryRuntimeException::kSignInRequired)
            throw;
        signedOut = true;
    }
    stop.throwIfCancelled();
    if (signedOut) {
        QCoro::Task<std::optional<AiSecretaryCatalogResult>> anonymousRequest = fetchUnified({}, stop);
        std::optional<AiSecretaryCatalogResult> anonymous = co_await std::move(anonymousRequest);
        stop.throwIfCancelled();
        if (anonymous)
            co_return anonymous;
        throw AiSecretaryRuntimeException(
            SpeechModelTexts::signInToDownloadFirst, AiSecretaryRuntimeException::kSignInRequired);
    }

    // The unified request runs while the legacy one is awaited.
    QCoro::Task<std::optional<AiSecretaryCatalogResult>> unifiedRequest = fetchUnified(headers, stop);
    std::optional<AiSecretaryCatalogResult> legacy;
    std::exception_ptr legacyFailure;
    try {
        QCoro::Task<std::optional<AiSecretaryCatalogResult>> legacyRequest = fetchLegacy(headers, stop);
        legacy = co_await std::move(legacyRequest);
    } catch (const std::exception &) {
        // The failure is kept for later because the unified answer may make up for it, and
        // co_await is not allowed inside a catch block.
        legacyFailure = std::current_exception();
    }
    std::optional<AiSecretaryCatalogResult> unified = co_await std::move(unifiedRequest);
    // Checked before the stored failure, so a cancelled call ends as cancelled and not with the
    // legacy error that the abort caused.
    stop.throwIfCancelled();
    if (legacyFailure) {
        if (unified && unified->model)
            co_return unified;
        std::rethrow_exception(legacyFailure);
    }
    // With no legacy model the unified result is used if there is one. Otherwise the legacy answer
    // goes back as it is: none, or a revision without a model.
    if (!legacy || !legacy->model)
        co_return unified ? unified : legacy;
    // Equal or unreadable versions compare as 0 and leave the choice with the legacy release.
    if (unified && unified->model && versionOrder(*unified->model, *legacy->model) > 0)
        co_return unified;
    co_return legacy;
}
