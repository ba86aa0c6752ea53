#pragma once

#include "app/config/api_settings.h"
#include "app/models/home/banner_item.h"
#include "app/services/server_access/routing_http_client.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>
#include <vector>

class HttpClient;

// Fetches the back end's active home sliders (quotes with a picture) as banners. Failures are never thrown: the
// caller gets none and keeps the banners it had.
class SliderService {
public:
    static inline const QString kActivePath = QStringLiteral("/api/Slider/active");

    // transport: the plain client under the service's own routing chain (a new platform client when null).
    explicit SliderService(RoutingHttpClient::Context context = RoutingHttpClient::Context::process(),
        std::unique_ptr<HttpClient> transport = nullptr);
    // The application's, owned by its services' owner.
    static SliderService &instance();
    ~SliderService();
    SliderService(const SliderService &) = delete;
    SliderService &operator=(const SliderService &) = delete;

    // The banners sorted by order (an empty list when the server has none), or none on any failure.
    QCoro::Task<std::optional<QList<BannerItem>>> fetchActiveSliders();
    // Closes the service's client; a later fetch answers none.
    void dispose();

    // The slider objects of a reply: a bare list, a list under "data", "items", "sliders" or "result", or one
    // object.
    static std::vector<ordered_json> extractSliderList(const ordered_json &body);
    // One slider as a network banner; relative picture paths are put on the settings' primary base.
    static BannerItem mapSliderJson(const ordered_json &slider, const ApiSettings &settings);
    // Null is true; "false", "0", "no" (any case, trimmed) and the number 0 are false; other words are true.
    static bool toBool(const ordered_json &value);

private:
    RoutingHttpClient::Context m_context;
    std::shared_ptr<HttpClient> m_client;
};
