/*
 * Holds the display preferences in memory, fills them from the local store, merges the server's
 * values over them and sends the user's own changes back. A setter changes the members and
 * notifies first, then writes the store, then schedules a push. The recorded source of a size, the
 * explicit flag of the script and the pending flag decide which values a merge may replace.
 * Coroutines resume after awaits when much may have changed, so they hold a Running guard, which
 * delays deletion until they end, and test the disposed flag again.
 */
#include "app/controllers/settings_controller.h"

#include "app/controllers/settings_value_parsing.h"
#include "app/storage/kv_store.h"
#include "app/storage/prefs_store.h"
#include "app/utils/async/cancellation.h"
#include "app/utils/async/clock.h"
#include "app/utils/async/first_result.h"
#include "app/utils/relative_luminance.h"

#include <QDebug>
#include <algorithm>
#include <cmath>

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

// The two sizes have a second key that records who chose the value. A renamed key would read as
// absent and send its setting back to the default.
const QString kFontSize = u"global_fontSize"_s;
const QString kFontSizeSource = u"global_fontSize_source"_s;
const QString kLineHeight = u"global_lineHeight"_s;
const QString kLineHeightSource = u"global_lineHeight_source"_s;
const QString kUseZaze = u"global_useZazeScript"_s;
const QString kNavigationSound = u"navigation_sound_enabled"_s;
const QString kDarkMode = u"global_isDarkMode"_s;
const QString kBackground = u"global_backgroundColor"_s;

using Source = SettingsController::Source;

std::optional<Source> sourceFromText(const std::optional<QString> &text)
{
    // An absent text equals neither word, so it gives no source, as an unknown word does.
    if (text == u"local"_s)
        return Source::Local;
    if (text == u"remote"_s)
        return Source::Remote;
    return std::nullopt;
}

QString sourceText(Source source)
{
    // These words must stay the ones sourceFromText reads, or a saved source would be lost at the
    // next load.
    return source == Source::Local ? u"local"_s : u"remote"_s;
}

// A size stored before sources were recorded counts as the user's own when it is not the old default.
std::optional<Source> resolveSource(
    const std::optional<QString> &stored, const std::optional<double> &value, double legacyDefault)
{
    if (const std::optional<Source> source = sourceFromText(stored))
        return source;
    // With an old default of 18, a stored 22 counts as Local, while a stored 18 gets no source and
    // stays open to the server's value.
    if (value && std::abs(*value - legacyDefault) > 0.001)
        return Source::Local;
    return std::nullopt;
}

// The first of `keys` present in the top level, else the first present in `settings`; a null value ends the
// search without a value.
const ordered_json *pick(
    const ordered_json &top, const ordered_json &settings, std::initializer_list<const char *> keys)
{
    // All names are tried at the top level before the nested object, so a top-level darkMode beats
    // an isDarkMode inside settings. The result points into the caller's objects and is valid only
    // as long as they are.
    for (const ordered_json *object : {&top, &settings}) {
        if (!object->is_object())
            continue;
        for (const char *key : keys) {
            const auto found = object->find(key);
            if (found != object->end())
                return &*found;
        }
    }
    return nullptr;
}

using ServerAnswer = std::optional<ordered_json>;

QCoro::Task<std::optional<ServerAnswer>> askServer(std::shared_ptr<PreferencesSync> sync)
{
    // The outer optional says that this entrant has a result, the inner one whether the server
    // gave preferences. A failure returns the same value as the time limit, so the reader treats
    // both as no answer. The service is held by value and outlives a request that lost the race.
    try {
        QCoro::Task<ServerAnswer> request = sync->getPreferences();
        ServerAnswer answer = co_await std::move(request);
        co_return std::optional<ServerAnswer>(std::move(answer));
    } catch (const std::exception &) {
        co_return std::optional<ServerAnswer>(ServerAnswer {}); // a failure counts as no answer
    }
}

QCoro::Task<std::optional<ServerAnswer>> serverReadLimit(Clock &clock, CancellationToken cancellation)
{
    try {
        co_await clock.delay(SettingsController::kServerReadLimit, cancellation);
    } catch (const OperationCancelled &) {
        co_return std::nullopt; // the answer came first
    }
    co_return std::optional<ServerAnswer>(ServerAnswer {});
}

} // namespace

SettingsController::SettingsController(Dependencies dependencies, QObject *parent)
    : DisplaySettings(parent)
    , m_deps(std::move(dependencies))
{
    // A QCoro task starts at once, so the load runs up to its first suspension before the
    // constructor returns. A change emitted in that stretch has no listener yet.
    m_startupLoad.emplace(loadSettings());
}

SettingsController::~SettingsController()
{
    // A suspended step shares m_lifetime and may end after this object. With the owner cleared,
    // its guard no longer calls deleteLater on a destroyed controller.
    m_lifetime->owner = nullptr;
    dispose();
}

void SettingsController::releaseWhenIdle()
{
    // Without a parent, the controller cannot be deleted by its former parent while steps are
    // still running. The last guard to end then schedules the deletion.
    dispose();
    setParent(nullptr);
    if (m_lifetime->running == 0)
        deleteLater();
    else
        m_lifetime->release = true;
}

SettingsController::Running::Running(const std::shared_ptr<Lifetime> &lifetime)
    : m_lifetime(lifetime)
{
    // The guard is a local of the coroutine, so the count falls however the step ends, by return
    // or by exception. Helpers without a guard of their own, such as saveSettings and writeSized,
    // rely on the one their caller holds.
    ++m_lifetime->running;
}

SettingsController::Running::~Running()
{
    // The deletion waits for a later turn of the event loop because the step that drops the count
    // to zero is still unwinding.
    if (--m_lifetime->running == 0 && m_lifetime->release && m_lifetime->owner)
        m_lifetime->owner->deleteLater();
}

double SettingsController::fontSize() const
{
    // The other script shows at 18 unless the user chose a size: a default 20 without a source
    // reads 18, and so does a remote 16, but a local 16 stays 16. The stored member is not changed
    // by this.
    if (m_useZaze && (!m_fontSizeSource || (m_fontSizeSource == Source::Remote && m_fontSize == 16)))
        return 18;
    return m_fontSize;
}

void SettingsController::notifyIfActive()
{
    if (!m_disposed)
        emit changed();
}

void SettingsController::dispose()
{
    if (m_disposed)
        return;
    // Set before the rest, so a second call, such as the destructor's after releaseWhenIdle,
    // returns early. Steps that resume later see the flag and neither notify nor schedule a push.
    m_disposed = true;
    m_pushTimer.cancel();
    m_deps.detectCountry = nullptr; // a detection under way keeps its service until it ends
    if (m_deps.sync)
        m_deps.sync->dispose();
    disconnect(this, &DisplaySettings::changed, nullptr, nullptr);
}

QCoro::Task<std::shared_ptr<KvStore>> SettingsController::store()
{
    if (!m_deps.store) {
        QCoro::Task<PrefsStore> opening = PrefsStore::getInstance();
        const PrefsStore prefs = co_await std::move(opening);
        // Tested again because another step may have set the store while this one waited;
        // replacing it would leave two steps with different stores.
        if (!m_deps.store)
            m_deps.store = prefs.sharedStore();
    }
    std::shared_ptr<KvStore> store = m_deps.store;
    co_return store;
}

void SettingsController::normalizeVisualState()
{
    // Makes mode and background agree. A light mode over black (luminance 0) becomes dark mode,
    // while a dark mode over white (luminance 1) keeps the mode and loses the colour. Luminances
    // from 0.18 to 0.5 are accepted with either mode.
    const double l = relativeLuminance(QColor::fromRgba(m_background));
    if (!m_isDarkMode && l < 0.18)
        m_isDarkMode = true;
    else if (m_isDarkMode && l > 0.5)
        m_background = kDarkSurface;
}

void SettingsController::resetToDefaults()
{
    // Only the members go back; the store keeps what it has, and the navigation sound stays as it
    // was.
    m_fontSize = 20;
    m_lineHeight = 1.7;
    m_useZaze = false;
    m_explicitScript = false;
    m_isDarkMode = false;
    m_background = kWhite;
    m_fontSizeSource.reset();
    m_lineHeightSource.reset();
}

QCoro::Task<> SettingsController::loadSettings()
{
    return m_load.run([this] { return loadInternal(); });
}

QCoro::Task<> SettingsController::loadInternal()
{
    const Running running(m_lifetime);
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        const std::shared_ptr<KvStore> kv = co_await std::move(opening);
        const std::optional<double> storedSize = kv->getDouble(kFontSize);
        // The 18 here is only the old default used to judge a size without a source. With no size
        // stored the value is 20.
        m_fontSizeSource = resolveSource(kv->getString(kFontSizeSource), storedSize, 18);
        m_fontSize = storedSize.value_or(20);
        const std::optional<double> storedLine = kv->getDouble(kLineHeight);
        m_lineHeightSource = resolveSource(kv->getString(kLineHeightSource), storedLine, 1.5);
        // A stored value that is too small or not finite falls back to the default instead of
        // being raised: 1.2 becomes 1.7, not 1.5.
        m_lineHeight = storedLine && std::isfinite(*storedLine) && *storedLine >= 1.5 ? *storedLine : 1.7;
        const std::optional<bool> storedZaze = kv->getBool(kUseZaze);
        // The mere presence of the key marks the script as chosen, even when the stored value is
        // false.
        m_explicitScript = storedZaze.has_value();
        m_useZaze = storedZaze.value_or(false);
        m_navigationSound = kv->getBool(kNavigationSound).value_or(true);
        m_isDarkMode = kv->getBool(kDarkMode).value_or(false);
        const std::optional<qint64> background = kv->getInt(kBackground);
        // Only the low 32 bits are the colour, so a stored -1 reads as 0xFFFFFFFF.
        m_background = background ? quint32(quint64(*background) & 0xFFFFFFFFull) : kWhite;
        normalizeVisualState();
        // With the script known the interface may appear before the server answers.
        if (m_explicitScript) {
            m_isLoaded = true;
            notifyIfActive();
        }
        // The country is looked up while the server is asked, and applied after the merge.
        std::optional<QCoro::Task<std::optional<QString>>> country;
        if (!m_explicitScript && m_deps.detectCountry)
            country.emplace(m_deps.detectCountry(false));
        QCoro::Task<bool> merge = loadRemotePreferences();
        co_await std::move(merge);
        if (country) {
            std::optional<QString> code;
            try {
                code = co_await std::move(*country);
            } catch (const std::exception &) {
                code.reset(); // no country
            }
            // The merge may have taken a script from the server meanwhile; applyRegionDefault then
            // ignores the country.
            applyRegionDefault(code);
        } else {
            applyRegionDefault(std::nullopt);
        }
    } catch (const std::exception &error) {
        if (!m_disposed) {
            qDebug().noquote() << "Error loading settings:" << error.what();
            resetToDefaults();
        }
    }
    // Reached after a failure too, so whoever waits for the settings to load is not left waiting.
    m_isLoaded = true;
    notifyIfActive();
}

QCoro::Task<std::optional<ordered_json>> SettingsController::readServerPreferences(
    std::shared_ptr<PreferencesSync> sync)
{
    // The answer or the limit, whichever comes first; a late answer is dropped.
    CancellationToken limitCancel;
    std::vector<std::function<QCoro::Task<std::optional<ServerAnswer>>()>> entrants;
    // The lambdas are not coroutines themselves: they pass their captures on as arguments, so the
    // coroutine frames do not depend on the lambdas staying alive.
    entrants.emplace_back([sync] { return askServer(sync); });
    entrants.emplace_back([&clock = m_deps.clock, limitCancel] { return serverReadLimit(clock, limitCancel); });
    QCoro::Task<std::optional<ServerAnswer>> race = firstResult<ServerAnswer>(std::move(entrants));
    std::optional<ServerAnswer> outcome = co_await std::move(race);
    // Ends the delay when the server was first; otherwise it would go on until the limit.
    limitCancel.cancel();
    if (!outcome || !*outcome)
        co_return std::nullopt;
    ordered_json answer = std::move(**outcome);
    co_return answer;
}

QCoro::Task<bool> SettingsController::loadRemotePreferences()
{
    // refreshInternal reads this flag after the merge, so it must not keep the result of an
    // earlier one.
    m_remoteChanged = false;
    try {
        const std::shared_ptr<PreferencesSync> sync = m_deps.sync;
        if (!sync || m_disposed)
            co_return false;
        QCoro::Task<bool> signedIn = sync->isLoggedIn();
        if (!co_await std::move(signedIn))
            co_return false;
        QCoro::Task<std::optional<ordered_json>> reading = readServerPreferences(sync);
        const std::optional<ordered_json> answer = co_await std::move(reading);
        // No answer, or one that is not an object, becomes an empty object: every pick finds
        // nothing and the members stay as they are.
        const ordered_json top = answer && answer->is_object() ? *answer : ordered_json::object();
        const ordered_json settings = top.contains("settings") ? top["settings"] : ordered_json();
        if (const ordered_json *voice = pick(top, settings, {"ttsVoice"}); voice && m_deps.adoptRemoteVoice)
            m_deps.adoptRemoteVoice(*voice);

        const auto script
            = SettingsValueParsing::parseBool(pick(top, settings, {"useZazeScript", "zazeScript", "zaze_script"}));
        const auto size
            = SettingsValueParsing::parseDouble(pick(top, settings, {"fontSize", "global_fontSize", "readerFontSize"}));
        const auto line = SettingsValueParsing::parseDouble(
            pick(top, settings, {"lineHeight", "global_lineHeight", "readerLineHeight"}));
        const auto dark
            = SettingsValueParsing::parseBool(pick(top, settings, {"isDarkMode", "darkMode", "global_isDarkMode"}));
        const auto background = SettingsValueParsing::parseColorValue(
            pick(top, settings, {"backgroundColor", "background", "global_backgroundColor", "readerBackgroundColor"}));

        // An unpushed local change keeps every visual value; a size of the user's own is never overridden.
        const bool keepAll = m_pendingChange;
        // A local size of 22 survives a server's 18 even after the change was pushed, because the
        // source alone is enough to keep it.
        const bool keepFont = keepAll || m_fontSizeSource == Source::Local;
        const bool keepLine = keepAll || m_lineHeightSource == Source::Local;
        bool changed = false;
        bool saveFont = false;
        bool saveLine = false;
        // The script is taken from the server only while none is chosen. Taking it sets the flag,
        // so later merges and the region leave it alone.
        if (script && !m_explicitScript) {
            m_useZaze = *script;
            m_explicitScript = true;
            changed = true;
        }
        // A size outside 12 to 48 is ignored, not clamped: a server's 60 leaves the present size.
        if (size && *size >= 12 && *size <= 48 && !keepFont && *size != m_fontSize) {
            m_fontSize = *size;
            m_fontSizeSource = Source::Remote;
            changed = saveFont = true;
        }
        if (line) {
            // A low line height is raised instead of ignored, so 1.2 counts as 1.5.
            const double raised = std::max(*line, 1.5);
            if (!keepLine && raised != m_lineHeight) {
                m_lineHeight = raised;
                m_lineHeightSource = Source::Remote;
                changed = saveLine = true;
            }
        }
        if (!keepAll && dark && *dark != m_isDarkMode) {
            m_isDarkMode = *dark;
            changed = true;
        }
        if (!keepAll && background && *background != m_background) {
            m_background = *background;
            changed = true;
        }
        // Mode and colour are merged separately and may disagree: a server that sends only dark
        // mode over a local white page gets the dark surface here. It has to come before the save,
        // which writes both members.
        normalizeVisualState();
        if (changed) {
            // Only sizes taken in this merge are written. A default 20 stored without a source
            // would count as the user's own at the next load, as it differs from the old 18, and
            // block the server's value.
            QCoro::Task<> saving = saveSettings(saveFont, saveLine);
            co_await std::move(saving);
            m_remoteChanged = true;
        }
        co_return script.has_value();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error loading remote settings:" << error.what();
    }
    m_remoteChanged = false;
    co_return false;
}

bool SettingsController::applyRegionDefault(const std::optional<QString> &country)
{
    if (m_explicitScript || m_disposed)
        return false;
    // An unknown country gives false, like any country but CN. The result is neither saved nor
    // marked as chosen, so a later lookup can still change it.
    const bool zaze = country == u"CN"_s;
    const bool changed = zaze != m_useZaze;
    m_useZaze = zaze;
    return changed;
}

QCoro::Task<> SettingsController::refreshRegionDefault(bool forceRefresh)
{
    const Running running(m_lifetime);
    if (m_explicitScript || m_disposed)
        co_return;
    std::optional<QString> country;
    if (m_deps.detectCountry) {
        try {
            QCoro::Task<std::optional<QString>> detection = m_deps.detectCountry(forceRefresh);
            country = co_await std::move(detection);
        } catch (const std::exception &) {
            country.reset(); // no country
        }
    }
    // applyRegionDefault tests the explicit flag again, since the user may have chosen a script
    // during the lookup.
    if (applyRegionDefault(country))
        notifyIfActive();
}

QCoro::Task<> SettingsController::refreshFromRemotePreferences(bool force)
{
    const qint64 now = m_deps.clock.nowUtcMs();
    const bool recent = m_lastRefreshEndMs
        && now - *m_lastRefreshEndMs < std::chrono::duration_cast<std::chrono::milliseconds>(kRefreshInterval).count();
    // Without force, a call within the interval after the last refresh returns at once. A call
    // during a running refresh goes on to m_refresh even then.
    if (!m_refresh.isRunning() && !force && recent)
        co_return;
    QCoro::Task<> flight = m_refresh.run([this] { return refreshInternal(); });
    co_await std::move(flight);
}

QCoro::Task<> SettingsController::refreshInternal()
{
    const Running running(m_lifetime);
    try {
        QCoro::Task<bool> merge = loadRemotePreferences();
        co_await std::move(merge);
        QCoro::Task<> region = refreshRegionDefault(false);
        co_await std::move(region);
        // The region step above notifies for itself, so this covers only what the merge changed.
        if (m_remoteChanged)
            notifyIfActive();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error refreshing settings:" << error.what();
    }
    // Set after a failure too, so the interval also holds back unforced retries.
    m_lastRefreshEndMs = m_deps.clock.nowUtcMs();
}

void SettingsController::markLocalPreferenceDirty()
{
    // Setters call this before their first await, so a merge that runs during the store write
    // already keeps the local values.
    m_pendingChange = true;
    m_pendingChangeAtMs = m_deps.clock.nowUtcMs();
}

QCoro::Task<> SettingsController::writeSized(QString key, double value, QString sourceKey)
{
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        const std::shared_ptr<KvStore> kv = co_await std::move(opening);
        // The value goes first: if it is refused, the source is not marked as local for a size
        // that was never stored. The error ends here as a log line, so the setter still goes on to
        // schedule its push.
        QCoro::Task<bool> writing = kv->setDouble(key, value);
        if (!co_await std::move(writing))
            throw std::runtime_error("the store refused " + key.toStdString());
        QCoro::Task<bool> marking = kv->setString(sourceKey, sourceText(Source::Local));
        if (!co_await std::move(marking))
            throw std::runtime_error("the store refused " + sourceKey.toStdString());
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error saving settings:" << error.what();
    }
}

QCoro::Task<> SettingsController::setFontSize(double value)
{
    const Running running(m_lifetime);
    const double v = std::clamp(value, 12.0, 48.0);
    // Choosing the value already held still counts when it was not the user's own: 20 picked over
    // the default 20 goes on and becomes Local, which protects it from the server and from the
    // script's 18.
    if (m_fontSize == v && fontSize() == v && m_fontSizeSource == Source::Local)
        co_return;
    m_fontSize = v;
    m_fontSizeSource = Source::Local;
    markLocalPreferenceDirty();
    notifyIfActive();
    QCoro::Task<> writing = writeSized(kFontSize, v, kFontSizeSource);
    co_await std::move(writing);
    schedulePreferencesSync();
}

QCoro::Task<> SettingsController::setLineHeight(double value)
{
    const Running running(m_lifetime);
    // Only the lower end is bounded: 1.2 becomes 1.5, and 3 stays 3.
    const double v = std::max(value, 1.5);
    if (m_lineHeight == v)
        co_return;
    m_lineHeight = v;
    m_lineHeightSource = Source::Local;
    markLocalPreferenceDirty();
    notifyIfActive();
    QCoro::Task<> writing = writeSized(kLineHeight, v, kLineHeightSource);
    co_await std::move(writing);
    schedulePreferencesSync();
}

QCoro::Task<> SettingsController::setDarkMode(bool on)
{
    const Running running(m_lifetime);
    const quint32 background = on ? kDarkSurface : kWhite;
    // Both must match to skip the work, so turning dark mode off on a light coloured page still
    // resets it to white.
    if (m_isDarkMode == on && m_background == background)
        co_return;
    m_isDarkMode = on;
    m_background = background;
    markLocalPreferenceDirty();
    notifyIfActive();
    QCoro::Task<> saving = saveSettings(false, false);
    co_await std::move(saving);
    schedulePreferencesSync();
}

QCoro::Task<> SettingsController::setBackgroundColor(QColor colour)
{
    const Running running(m_lifetime);
    const quint32 background = colour.rgba();
    // Only the exact dark surface, alpha included, sets dark mode here.
    const bool dark = background == kDarkSurface;
    if (m_background == background && m_isDarkMode == dark)
        co_return;
    m_background = background;
    m_isDarkMode = dark;
    markLocalPreferenceDirty();
    notifyIfActive();
    QCoro::Task<> saving = saveSettings(false, false);
    co_await std::move(saving);
    schedulePreferencesSync();
}

QCoro::Task<> SettingsController::setUseZazeScript(bool on)
{
    const Running running(m_lifetime);
    // Choosing the script the region had already set is not skipped, because it has to become
    // explicit to survive the next lookup.
    if (m_useZaze == on && m_explicitScript)
        co_return;
    m_useZaze = on;
    m_explicitScript = true;
    markLocalPreferenceDirty();
    notifyIfActive();
    QCoro::Task<> saving = saveSettings(false, false);
    co_await std::move(saving);
    schedulePreferencesSync(true); // the script reaches the server at once
}

QCoro::Task<> SettingsController::setNavigationSoundEnabled(bool on)
{
    const Running running(m_lifetime);
    if (m_navigationSound == on)
        co_return;
    // This setting stays on the device: it is not marked as pending, and the update sent to the
    // server has no field for it.
    m_navigationSound = on;
    notifyIfActive();
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        const std::shared_ptr<KvStore> kv = co_await std::move(opening);
        QCoro::Task<bool> writing = kv->setBool(kNavigationSound, on);
        co_await std::move(writing);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error saving settings:" << error.what();
    }
}

QCoro::Task<> SettingsController::saveSettings(bool fontSize, bool lineHeight)
{
    // The members are read as each write begins, so a change made while an earlier write waits is
    // stored with its newest value. Errors are logged and not passed on, so callers continue as
    // after a success.
    try {
        QCoro::Task<std::shared_ptr<KvStore>> opening = store();
        const std::shared_ptr<KvStore> kv = co_await std::move(opening);
        // Each write waits for the one before; a refused write skips the rest.
        auto check = [](bool stored, const QString &key) {
            if (!stored)
                throw std::runtime_error("the store refused " + key.toStdString());
        };
        auto persistSource = [&kv](QString key, std::optional<Source> source) {
            // A value without a source removes the key, so an old source does not stay behind
            // beside it.
            return source ? kv->setString(std::move(key), sourceText(*source)) : kv->remove(std::move(key));
        };
        if (fontSize) {
            QCoro::Task<bool> size = kv->setDouble(kFontSize, m_fontSize);
            check(co_await std::move(size), kFontSize);
            QCoro::Task<bool> source = persistSource(kFontSizeSource, m_fontSizeSource);
            check(co_await std::move(source), kFontSizeSource);
        }
        if (lineHeight) {
            QCoro::Task<bool> line = kv->setDouble(kLineHeight, m_lineHeight);
            check(co_await std::move(line), kLineHeight);
            QCoro::Task<bool> source = persistSource(kLineHeightSource, m_lineHeightSource);
            check(co_await std::move(source), kLineHeightSource);
        }
        QCoro::Task<bool> dark = kv->setBool(kDarkMode, m_isDarkMode);
        check(co_await std::move(dark), kDarkMode);
        QCoro::Task<bool> background = kv->setInt(kBackground, qint64(m_background));
        check(co_await std::move(background), kBackground);
        // Writing the key would make the script explicit at the next load, so a region's guess is
        // left out.
        if (m_explicitScript) {
            QCoro::Task<bool> script = kv->setBool(kUseZaze, m_useZaze);
            check(co_await std::move(script), kUseZaze);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error saving settings:" << error.what();
    }
}

void SettingsController::schedulePreferencesSync(bool immediate)
{
    // A setter may come back from its store write after dispose, which has already cancelled the
    // timer; no new one may start then.
    if (m_disposed)
        return;
    // The callback must not touch m_pushTimer: replacing a timer from inside its own callback ends that callback.
    m_pushTimer = m_deps.clock.singleShot(
        immediate ? 0ms : kPushDelay, [this] { m_pushTask.emplace(syncPreferencesToBackend()); });
}

QCoro::Task<> SettingsController::syncPreferencesToBackend()
{
    const Running running(m_lifetime);
    // Only one push runs at a time. Several requests during it lead to a single further pass, as
    // the flag does not count them.
    if (m_pushInFlight) {
        m_pushQueued = true; // one more pass with the newest values
        co_return;
    }
    m_pushInFlight = true;
    try {
        const std::shared_ptr<PreferencesSync> sync = m_deps.sync;
        do {
            // Cleared before the values are read, so a request that arrives during this pass
            // causes another.
            m_pushQueued = false;
            if (!sync || m_disposed)
                break;
            QCoro::Task<bool> signedIn = sync->isLoggedIn();
            if (!co_await std::move(signedIn))
                break;
            // Taken after the sign-in check, with nothing awaited before the update is handed
            // over. The script is sent only when chosen, and the font size is the member, not the
            // 18 that fontSize may show.
            const PreferencesSync::Update update {.backgroundColor = m_background,
                .isDarkMode = m_isDarkMode,
                .useZazeScript = m_explicitScript ? std::optional(m_useZaze) : std::nullopt,
                .fontSize = m_fontSize,
                .lineHeight = m_lineHeight};
            QCoro::Task<bool> push = sync->updatePreferences(update);
            // A refused push leaves the change pending, so merges go on keeping the local visual
            // values.
            if (co_await std::move(push))
                m_pendingChange = false;
        } while (m_pushQueued);
    } catch (const std::exception &error) {
        qDebug().noquote() << "Error syncing settings:" << error.what(); // a restriction included
    }
    // Reached from each way out of the loop, a caught failure included; if it stayed set, later
    // pushes would only queue and never be sent.
    m_pushInFlight = false;
}
