/*
 * Walks a constant table of plug-in keys, asks the registry for a registrar for each key, and
 * calls the row's registration function where there is one. The table's order is both the
 * registration order and the order of the key list, so the two cannot drift apart.
 */
#include "host/register_generated_plugins.h"

#include "engine/plugin_registrar.h"
#include "engine/plugin_registry.h"
#include "plugins/zelmora_video_translate_plugin/native/zelmora_video_translate_plugin.h"

namespace {

struct PluginRow {
    const char *key;
    void (*registerWith)(PluginRegistrar &registrar); // null: served inside App, nothing native to register
};

// To add a plug-in, add a row: a null function keeps the key listed and its registrar requested,
// and nothing more happens for it.
const PluginRow kPlugins[] = {
    {"AudioServicePlugin", nullptr},
    {"AudioSessionPlugin", nullptr},
    {"DeviceInfoPlugin", nullptr},
    {"FilePickerPlugin", nullptr},
    {"FileSelectorPlugin", nullptr},
    {"FirebaseCorePlugin", nullptr},
    {"FirebaseMessagingPlugin", nullptr},
    {"LocalNotificationsPlugin", nullptr},
    {"SecureStoragePlugin", nullptr},
    {"GallerySaverPlugin", nullptr},
    {"GoogleSignInPlugin", nullptr},
    {"AudioPlayerPlugin", nullptr},
    {"VideoPlayerKitPlugin", nullptr},
    {"PackageInfoPlugin", nullptr},
    {"PathProviderPlugin", nullptr},
    {"PdfPrintingPlugin", nullptr},
    {"AudioRecorderPlugin", nullptr},
    {"SharePlugin", nullptr},
    {"PreferencesPlugin", nullptr},
    {"SignInWithApplePlugin", nullptr},
    {"SqliteDriverPlugin", nullptr},
    {"SqliteLibraryPlugin", nullptr},
    {ZelmoraVideoTranslatePlugin::kPluginKey, &ZelmoraVideoTranslatePlugin::registerWithRegistrar},
    {"UrlLauncherPlugin", nullptr},
    {"VideoPlayerPlugin", nullptr},
    {"WakelockPlugin", nullptr},
    {"WebViewPlugin", nullptr},
};

} // namespace

void RegisterGeneratedPlugins(PluginRegistry &registry)
{
    // The registrar is requested before the null test, so the registry hears of rows without
    // native code too.
    for (const PluginRow &row : kPlugins) {
        PluginRegistrar &registrar = registry.registrarForPlugin(row.key);
        if (row.registerWith)
            row.registerWith(registrar);
    }
}

const std::vector<std::string> &generatedPluginKeys()
{
    // Built from the table on the first call; later calls return a reference to the same vector.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> result;
        for (const PluginRow &row : kPlugins)
            result.emplace_back(row.key);
        return result;
    }();
    return keys;
}
