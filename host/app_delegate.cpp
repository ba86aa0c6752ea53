/*
 * Installs two method channels on the engine shown in the main window, one answering the Google
 * client identifier and one removing old cached content from the preferences. Installation is
 * queued at launch and runs on a later turn of the event loop, when the engine is looked up
 * through the windows. Identifier requests are answered at once from the bundle, while key removal
 * is checked first and then handed to another thread.
 */
#include "host/app_delegate.h"

#include "engine/engine_view_controller.h"
#include "engine/method_channel.h"
#include "engine/platform_preferences.h"
#include "engine/thread_hand_off.h"
#include "host/host_log.h"

#include <QApplication>
#include <QMainWindow>
#include <array>
#include <string_view>

namespace {

constexpr const char *kGoogleConfigChannel = "com.zelmora.app/google_sign_in_config";
constexpr const char *kContentCacheChannel = "com.zelmora.app/content_cache";

// Content the cache now keeps in files; older builds kept copies in the preferences store.
constexpr std::array<std::string_view, 6> kLegacyContentKeyPrefixes = {
    "offline.home_snapshot.",
    "offline.home_preview.",
    "offline.bookshelf_snapshot.",
    "article.cache.",
    "media.catalog.snapshot.",
    "media.uploaded_videos.",
};

// Limits what a caller can delete to the listed prefixes. The closing dot counts:
// "article.cache.42" matches, "article.cached" does not.
bool isLegacyContentKey(const std::string &key)
{
    for (std::string_view prefix : kLegacyContentKeyPrefixes)
        if (key.starts_with(prefix))
            return true;
    return false;
}

// The text trimmed of white space and line breaks at both ends.
std::string trimmed(const std::string &text)
{
    return QString::fromStdString(text).trimmed().toStdString();
}

// Gives null for a null widget, for a window that is not a QMainWindow and for a central widget of
// another type, so callers can pass any widget.
EngineViewController *engineOf(const QWidget *widget)
{
    const auto *window = qobject_cast<const QMainWindow *>(widget);
    return window ? qobject_cast<EngineViewController *>(window->centralWidget()) : nullptr;
}

} // namespace

AppDelegate::AppDelegate(BundleInfo bundle, PlatformPreferences &preferences, QObject *parent)
    : QObject(parent)
    , m_bundle(std::move(bundle))
    , m_preferences(preferences)
{
}

// Defined here because the header only forward-declares MethodChannel, and the unique pointers
// need the complete type to delete it.
AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching()
{
    // No notification-centre delegate here: the desktop has none to attach to, and this delegate implements none
    // of its methods.
    QApplication::setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // Queued on this object: the call is dropped when the delegate is destroyed first.
    QMetaObject::invokeMethod(
        this, [this] { configureGoogleConfigChannel(); }, Qt::QueuedConnection);
}

// Prefers the window given to setMainWindow. When that is unset or already destroyed, the first
// top-level window holding an engine is taken.
EngineViewController *AppDelegate::findEngineViewController() const
{
    if (EngineViewController *engine = engineOf(m_mainWindow))
        return engine;
    for (QWidget *window : QApplication::topLevelWidgets())
        if (EngineViewController *engine = engineOf(window))
            return engine;
    return nullptr;
}

void AppDelegate::configureGoogleConfigChannel()
{
    EngineViewController *engine = findEngineViewController();
    // Without an engine neither channel is created, and both channel getters keep returning null.
    if (!engine)
        return;
    const BinaryMessenger messenger = engine->binaryMessenger();

    m_googleConfigChannel = std::make_unique<MethodChannel>(messenger, kGoogleConfigChannel);
    m_googleConfigChannel->setMethodCallHandler([this](const MethodCall &call, MethodResult result) {
        if (call.method != "getGoogleClientId") {
            result.notImplemented();
            return;
        }
        const std::optional<std::string> clientId = resolveGoogleClientId(m_bundle);
        // A missing identifier is answered as a successful null, not as an error.
        result.success(clientId ? EncodableValue(*clientId) : EncodableValue());
    });

    m_contentCacheChannel = std::make_unique<MethodChannel>(messenger, kContentCacheChannel);
    m_contentCacheChannel->setMethodCallHandler(
        [this](const MethodCall &call, MethodResult result) { removeLegacyContentKeys(call, std::move(result)); });
}

std::optional<std::string> AppDelegate::resolveGoogleClientId(const BundleInfo &bundle)
{
    if (const std::optional<BundleInfo::Value> value = bundle.infoValue("GIDClientID"); value && value->is_string()) {
        // Trimming comes first, so a blank value counts as empty. An unexpanded
        // "$(GOOGLE_IOS_CLIENT_ID)" fails the prefix test, and the search for the bare name also
        // catches it without the "$(" in front. A rejected value falls through to the resource
        // file below.
        const std::string clientId = trimmed(value->get<std::string>());
        if (!clientId.empty() && !clientId.starts_with("$(")
            && clientId.find("GOOGLE_IOS_CLIENT_ID") == std::string::npos)
            return clientId;
    }
    if (const std::optional<BundleInfo::Value> info = bundle.resourceDictionary("GoogleService-Info", "json")) {
        const auto found = info->find("CLIENT_ID");
        if (found != info->end() && found->is_string()) {
            const std::string clientId = trimmed(found->get<std::string>());
            if (!clientId.empty())
                return clientId;
        }
    }
    return std::nullopt;
}

void AppDelegate::removeLegacyContentKeys(const MethodCall &call, MethodResult result)
{
    const EncodableList *keys = call.arguments["keys"].getIf<EncodableList>();
    // A wrong method, arguments that are not a map, a missing key list and a bundle without an
    // identifier are all answered alike, before any key is looked at.
    if (call.method != "removeLegacyContentKeys" || !call.arguments.holds<EncodableMap>() || !keys
        || m_bundle.identifier().empty()) {
        result.notImplemented();
        return;
    }
    std::vector<std::string> legacyKeys;
    for (const EncodableValue &key : *keys) {
        const std::string *text = key.getIf<std::string>();
        // One element that is not a string refuses the whole call. Nothing has been removed at
        // this point, since the loop only collects.
        if (!text) {
            result.notImplemented();
            return;
        }
        // Other keys are skipped without an error, so the call can succeed having removed fewer
        // keys than were listed, or none.
        if (isLegacyContentKey(*text))
            legacyKeys.push_back(*text);
    }
    // Off the main thread: the removal writes the file. The store's lock keeps App's writes made meanwhile, and
    // the answer reaches the caller on the main thread.
    PlatformPreferences &preferences = m_preferences;
    // The lambda captures the preferences by reference and not the delegate, so the delegate may
    // be destroyed while the thread runs. The preferences object must outlive the thread;
    // applicationMain passes the shared instance.
    threadHandOff::start([&preferences, legacyKeys = std::move(legacyKeys), result] {
        if (!preferences.removeKeys(legacyKeys))
            qCWarning(hostLog, "[ContentCache] legacy content keys could not be removed from the preferences file");
        // A failed removal is only logged; the caller receives true either way.
        result.success(true);
    });
}
