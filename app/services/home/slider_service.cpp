/*
 * Gets the active home sliders over HTTP and turns the reply into banners in display order. A
 * fetch runs as one chain: a GET, a status check, a JSON parse, extractSliderList to find the
 * slider objects, mapSliderJson for each of them, then a sort. Failures along the chain meet in
 * one catch block, which logs them and answers nullopt, so an empty list still means a good reply
 * without sliders. The client is the state shared with running requests, and dispose() releases
 * only the service's own hold on it.
 */
#include "app/services/home/slider_service.h"

#include "app/config/api_config.h"
#include "app/utils/json/json.h"
#include "app/utils/network/network_url_sanitizer.h"
#include "app/utils/text/content_text.h"

#include <QDebug>
#include <algorithm>
#include <stdexcept>

namespace {

// The first of the members that is present and not null.
const ordered_json *firstSliderMember(const ordered_json &slider, std::initializer_list<const char *> keys)
{
    // The order of the keys is their priority. With "imageUrl" null and "image" set, the null is
    // skipped and "image" is returned, while an empty string counts as present and ends the
    // search. The pointer leads into slider and is valid only as long as that object is.
    for (const char *key : keys) {
        const auto found = slider.find(key);
        if (found != slider.end() && !found->is_null())
            return &*found;
    }
    return nullptr;
}

QString sliderText(const ordered_json &slider, std::initializer_list<const char *> keys)
{
    const ordered_json *value = firstSliderMember(slider, keys);
    return value ? contentText::textForm(*value) : QString();
}

std::optional<qint64> sliderInteger(const ordered_json *value)
{
    if (value == nullptr)
        return std::nullopt;
    // A direct integer is taken first, then the value's text. The whole text must be a number:
    // "12" gives 12, "12a" gives nullopt.
    if (const std::optional<qint64> direct = contentText::integer(*value))
        return direct;
    bool ok = false;
    const qint64 parsed = contentText::textForm(*value).toLongLong(&ok);
    return ok ? std::optional<qint64>(parsed) : std::nullopt;
}

} // namespace

SliderService::SliderService(RoutingHttpClient::Context context, std::unique_ptr<HttpClient> transport)
    : m_context(context)
    , m_client(RoutingHttpClient::create(context, std::move(transport)))
{
}

SliderService::~SliderService() = default;

void SliderService::dispose()
{
    // A fetch under way holds its own shared_ptr, so the client lives on until that fetch ends.
    m_client.reset();
}

QCoro::Task<std::optional<QList<BannerItem>>> SliderService::fetchActiveSliders()
{
    // Copies: the request may outlive a disposed service.
    const std::shared_ptr<HttpClient> client = m_client;
    const ApiSettings settings = m_context.api.settings();
    try {
        if (!client)
            throw std::runtime_error("the slider service is closed");
        // m_context is read here for the last time, before the first suspension; the steps after
        // it work on locals and static methods.
        HttpRequest request("GET", QUrl(m_context.api.apiUrl(kActivePath)));
        request.headers.set("Accept", "application/json");
        QCoro::Task<HttpResponse> sending = client->send(std::move(request));
        const HttpResponse response = co_await std::move(sending);
        if (response.status != 200)
            throw std::runtime_error("Failed to fetch sliders: " + std::to_string(response.status));
        const std::optional<ordered_json> body = json::parse(response.body.toStdString());
        if (!body)
            throw std::runtime_error("the slider reply is not JSON");
        QList<BannerItem> banners;
        for (const ordered_json &slider : extractSliderList(*body))
            banners.append(mapSliderJson(slider, settings));
        // A stable sort keeps the server's sequence among equal orders: 2, 0, 0 becomes the two
        // zeros as they came, then 2. Sliders without a readable order count as 0.
        std::stable_sort(banners.begin(), banners.end(),
            [](const BannerItem &left, const BannerItem &right) { return left.order < right.order; });
        co_return banners;
    } catch (const std::exception &error) {
        qDebug().noquote() << "SliderService fetchActiveSliders error:" << error.what();
    }
    co_return std::nullopt;
}

std::vector<ordered_json> SliderService::extractSliderList(const ordered_json &body)
{
    std::vector<ordered_json> sliders;
    const ordered_json *list = body.is_array() ? &body : nullptr;
    if (body.is_object()) {
        for (const char *key : {"data", "items", "sliders", "result"}) {
            // The first key that holds an array wins, so an object under "data" does not hide a
            // list under "items".
            const auto found = body.find(key);
            if (found != body.end() && found->is_array()) {
                list = &*found;
                break;
            }
        }
        // Only an object with none of these lists counts as a slider itself; {"data": []} has a
        // list and gives no sliders.
        if (list == nullptr)
            sliders.push_back(body);
    }
    if (list != nullptr) {
        for (const ordered_json &element : *list) {
            if (element.is_object())
                sliders.push_back(element);
        }
    }
    return sliders;
}

BannerItem SliderService::mapSliderJson(const ordered_json &slider, const ApiSettings &settings)
{
    BannerItem banner;
    const QString picture = sliderText(slider, {"imageUrl", "imagePath", "image", "url"});
    // An address the sanitiser turns down leaves imageData empty, but the banner is still made.
    banner.imageData = NetworkUrlSanitizer(settings.primaryBaseUrl, settings.legacyDomain)
                           .sanitize(picture, settings.primaryBaseUrl, RelativeUrl::PrependBase)
                           .value_or(QString());
    banner.title = sliderText(slider, {"authorName", "AuthorName", "title", "Title"});
    banner.subtitle = sliderText(slider, {"quoteText", "QuoteText", "description", "Description", "subtitle"});
    banner.id = sliderInteger(firstSliderMember(slider, {"id"}));
    banner.order = sliderInteger(firstSliderMember(slider, {"order", "sortOrder"})).value_or(0);
    const ordered_json *active = firstSliderMember(slider, {"isActive", "active"});
    // A slider that doesn't say whether it is active counts as active.
    banner.isActive = active == nullptr || toBool(*active);
    banner.imageType = BannerImageType::Network;
    banner.color = QStringLiteral("#0d6efd");
    return banner;
}

bool SliderService::toBool(const ordered_json &value)
{
    if (value.is_null())
        return true;
    if (value.is_boolean())
        return value.get<bool>();
    // Compared as a double, so a fraction such as 0.5 is true.
    if (value.is_number())
        return value.get<double>() != 0.0;
    const QString word = contentText::textForm(value).trimmed().toLower();
    return !(word == u"false" || word == u"0" || word == u"no");
}
