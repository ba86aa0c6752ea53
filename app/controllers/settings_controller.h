#pragma once

#include "app/controllers/preferences_sync.h"
#include "app/theme/display_settings.h"
#include "app/utils/async/clock_timer.h"
#include "app/utils/async/single_flight.h"

#include <QColor>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class KvStore;

// The process-wide holder of the reading and display preferences. It keeps them in the key-value store, merges
// the signed-in user's server copy (a local font size or line height, and any change not yet pushed, win),
// pushes local changes 650 ms after the last one, and while the user has chosen no script derives it from the
// country. Listeners hear `changed` after every change. UI thread only; it must outlive the operations it starts:
// an owner that may go first lets go of it with `releaseWhenIdle`.
class SettingsController : public DisplaySettings {
    Q_OBJECT

public:
    static constexpr quint32 kDarkSurface = 0xFF111827;
    static constexpr quint32 kWhite = 0xFFFFFFFF;
    static constexpr std::chrono::milliseconds kPushDelay {650};
    static constexpr std::chrono::seconds kServerReadLimit {4};
    static constexpr std::chrono::seconds kRefreshInterval {20};

    enum class Source { Local, Remote };
    using CountryDetector = std::function<QCoro::Task<std::optional<QString>>(bool forceRefresh)>;

    struct Dependencies {
        Clock &clock;
        // Null: the process's store, obtained when first needed.
        std::shared_ptr<KvStore> store;
        std::shared_ptr<PreferencesSync> sync;
        // Null: the country is never known.
        CountryDetector detectCountry;
        // Takes the server's read-aloud voice ("ttsVoice") as it came; null while nothing takes it.
        std::function<void(const ordered_json &)> adoptRemoteVoice;
    };

    // Starts loading at once; loadSettings joins that load.
    explicit SettingsController(Dependencies dependencies, QObject *parent = nullptr);
    ~SettingsController() override;

    // The effective size: 18 while the Zaze script is on and the size is not the user's own choice.
    double fontSize() const;
    double storedFontSize() const { return m_fontSize; }
    double lineHeight() const { return m_lineHeight; }
    bool isDarkMode() const override { return m_isDarkMode; }
    QColor backgroundColor() const { return QColor::fromRgba(m_background); }
    QColor textColor() const { return m_isDarkMode ? QColor(Qt::white) : QColor(Qt::black); }
    bool useZaze() const override { return m_useZaze; }
    bool navigationSoundEnabled() const override { return m_navigationSound; }
    bool isLoaded() const override { return m_isLoaded; }
    bool hasExplicitScriptChoice() const { return m_explicitScript; }
    std::optional<Source> fontSizeSource() const { return m_fontSizeSource; }
    std::optional<Source> lineHeightSource() const { return m_lineHeightSource; }

    // A call while a load runs joins it.
    QCoro::Task<> loadSettings();
    // The server merge and the region default, at most every 20 s unless forced; a call while one runs joins it.
    QCoro::Task<> refreshFromRemotePreferences(bool force = false);
    QCoro::Task<> refreshRegionDefault(bool forceRefresh = false);

    // Each completes after the local write.
    QCoro::Task<> setFontSize(double value);
    QCoro::Task<> setLineHeight(double value);
    QCoro::Task<> setDarkMode(bool on);
    QCoro::Task<> setBackgroundColor(QColor colour);
    QCoro::Task<> setUseZazeScript(bool on);
    QCoro::Task<> setNavigationSoundEnabled(bool on);

    // No more notifications or pushes; releases the services and the listeners.
    void dispose();
    bool isDisposed() const { return m_disposed; }
    // Disposes of the controller, takes it from its parent and deletes it once none of its operations runs.
    void releaseWhenIdle();

private:
    struct Lifetime {
        SettingsController *owner;
        int running = 0;
        bool release = false;
    };
    // Held by each operation while it runs; the last one to end deletes a released controller.
    class Running {
    public:
        explicit Running(const std::shared_ptr<Lifetime> &lifetime);
        ~Running();
        Running(const Running &) = delete;
        Running &operator=(const Running &) = delete;

    private:
        std::shared_ptr<Lifetime> m_lifetime;
    };

    QCoro::Task<std::shared_ptr<KvStore>> store();
    QCoro::Task<> loadInternal();
    QCoro::Task<bool> loadRemotePreferences();
    QCoro::Task<std::optional<ordered_json>> readServerPreferences(std::shared_ptr<PreferencesSync> sync);
    QCoro::Task<> refreshInternal();
    QCoro::Task<> saveSettings(bool fontSize, bool lineHeight);
    QCoro::Task<> writeSized(QString key, double value, QString sourceKey);
    bool applyRegionDefault(const std::optional<QString> &country);
    void normalizeVisualState();
    void markLocalPreferenceDirty();
    void schedulePreferencesSync(bool immediate = false);
    QCoro::Task<> syncPreferencesToBackend();
    void notifyIfActive();
    void resetToDefaults();

    Dependencies m_deps;
    std::shared_ptr<Lifetime> m_lifetime = std::make_shared<Lifetime>(Lifetime {.owner = this});
    double m_fontSize = 20;
    std::optional<Source> m_fontSizeSource;
    double m_lineHeight = 1.7;
    std::optional<Source> m_lineHeightSource;
    bool m_useZaze = false;
    bool m_explicitScript = false;
    bool m_navigationSound = true;
    bool m_isDarkMode = false;
    quint32 m_background = kWhite;
    bool m_isLoaded = false;
    bool m_pendingChange = false;
    qint64 m_pendingChangeAtMs = 0;
    bool m_remoteChanged = false;
    bool m_disposed = false;
    ClockTimer m_pushTimer;
    bool m_pushInFlight = false;
    bool m_pushQueued = false;
    SingleFlight<> m_load;
    SingleFlight<> m_refresh;
    std::optional<qint64> m_lastRefreshEndMs;
    std::optional<QCoro::Task<>> m_startupLoad;
    std::optional<QCoro::Task<>> m_pushTask;
};
