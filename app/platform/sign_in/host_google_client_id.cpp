/*
 * Asks the host over a method channel for the Google client identifier and turns a missing host, a
 * failed call or a blank text into none.
 */
#include "app/platform/sign_in/host_google_client_id.h"

#include "engine/method_channel.h"

QCoro::Task<std::optional<QString>> askHostGoogleClientId(std::optional<BinaryMessenger> host)
{
    if (!host)
        co_return std::nullopt;
    const MethodChannel channel(*host, "com.zelmora.app/google_sign_in_config");
    const MethodResponse response = co_await channel.invokeMethod("getGoogleClientId");
    // An answer that is not a string counts as none.
    const std::string *answer = response.isSuccess() ? response.value().getIf<std::string>() : nullptr;
    const QString clientId = answer ? QString::fromStdString(*answer).trimmed() : QString();
    co_return clientId.isEmpty() ? std::nullopt : std::optional<QString>(clientId);
}
