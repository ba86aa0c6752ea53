// libFuzzer target for the server's routing answers, read by the JSON reader: the regional routing settings and
// the download nodes (applied to one configuration in turn), and the country of a geo-IP answer. A refused payload
// fails with the configuration's own errors and leaves the configuration as it was; an accepted one leaves HTTPS
// nodes that count as the back end's origins and candidate lists without repeats; a country is two letters A-Z.
#include "app/config/api_config.h"
#include "app/utils/json/json.h"
#include "app/utils/network/country_code.h"
#include "tests/fuzz/fuzz_support.h"

#include <QSet>
#include <QUrl>

namespace {

struct Snapshot {
    QStringList readCandidates;
    QStringList preferredReadCandidates;
    QList<DownloadNode> nodes;
    QString readBase;

    bool operator==(const Snapshot &) const = default;
};

Snapshot snapshot(const ApiConfig &config)
{
    return {
        config.readCandidates(), config.preferredReadCandidates(), config.remoteDownloadNodes(), config.readBaseUrl()};
}

bool hasRepeats(const QStringList &list)
{
    return QSet<QString>(list.begin(), list.end()).size() != list.size();
}

void checkAccepted(const ApiConfig &config)
{
    fuzz::check(
        !hasRepeats(config.readCandidates()), "read candidates without repeats", config.readCandidates().join(u' '));
    fuzz::check(!hasRepeats(config.preferredReadCandidates()), "preferred read candidates without repeats",
        config.preferredReadCandidates().join(u' '));
    for (const DownloadNode &node : config.remoteDownloadNodes()) {
        const QUrl https(node.httpsBaseUrl);
        fuzz::check(https.scheme() == u"https" && !https.host().isEmpty(), "a node's base is an HTTPS origin",
            node.httpsBaseUrl);
        fuzz::check(config.isAppOrigin(https), "an announced node is an app origin", node.httpsBaseUrl);
        const QUrl file(node.httpsBaseUrl + QStringLiteral("/uploads/a.jpg?x=1"));
        config.routeReadUri(file);
        config.regionalReadFallbacks(file);
        config.publicDownloadCandidates(file.toString(), DownloadScheme::HttpsOnly);
    }
}

// Applies one answer; Apply is the configuration's method for it.
template<typename Apply>
void apply(ApiConfig &config, const ordered_json &payload, Apply method)
{
    const Snapshot before = snapshot(config);
    try {
        (config.*method)(payload);
        checkAccepted(config);
    } catch (const ApiConfig::FormatError &) {
        fuzz::check(snapshot(config) == before, "a refused payload changes nothing");
    } catch (const ApiConfig::StateError &) {
        fuzz::check(snapshot(config) == before, "a refused payload changes nothing");
    }
}

void checkCountry(const std::optional<QString> &code)
{
    if (!code)
        return;
    fuzz::check(
        code->size() == 2 && code->at(0) >= u'A' && code->at(0) <= u'Z' && code->at(1) >= u'A' && code->at(1) <= u'Z',
        "a country is two letters A-Z", *code);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::optional<ordered_json> payload = json::parseBody(QByteArrayView(data, qsizetype(size)));
    if (!payload)
        return 0;
    checkCountry(countryCode::fromJson(*payload));
    ApiConfig config {ApiSettings {}};
    apply(config, *payload, &ApiConfig::applyRemoteRoutingSettings);
    apply(config, *payload, &ApiConfig::applyRemoteDownloadNodes);
    // The nodes of the payload under "data" too, so one input can carry both answers.
    if (payload->is_object() && payload->contains("data"))
        apply(config, payload->at("data"), &ApiConfig::applyRemoteDownloadNodes);
    return 0;
}
