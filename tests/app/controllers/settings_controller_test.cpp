/*
 * Runs a SettingsController on a fake clock with an in-memory store and a fake preferences server,
 * and checks how stored values, server answers, the detected country and user changes combine into
 * one visible state. The fixture passes its current store, sync and clock to a controller through
 * make(), and loaded() also completes the first load. Stored values and server answers have to be
 * in place before that, because the load reads them. After a change, a test moves the clock
 * forward to let a delayed push happen, then looks at the pushes, the store and the notification
 * count.
 */
#include "app/controllers/settings_controller.h"
#include "app/storage/memory_store.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_preferences_sync.h"
#include "tests/support/qstring_printer.h"
#include "tests/support/run_task.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

using Source = SettingsController::Source;

// Opaque ARGB with the alpha byte first, so the texts "#F8F3E6" and "#FFF8F3E6" in the colour
// tests both have to give this value.
constexpr quint32 kSepia = 0xFFF8F3E6;

// A country found after a while on the test's clock; a plain function so that it outlives no lambda.
QCoro::Task<std::optional<QString>> detectAfter(
    Clock &clock, std::chrono::milliseconds delay, std::optional<QString> country, std::shared_ptr<int> calls)
{
    // QCoro tasks start running when called, so this counts a detection as soon as it is asked
    // for, even if its delay has not passed.
    ++*calls;
    // The country and the counter are parameters taken by value, so the coroutine holds its own
    // copies across this wait. The clock is a reference and has to outlive the task.
    co_await clock.delay(delay);
    co_return country;
}

// Each test gets a new fixture, but tests with a table of rows share one fixture between the rows.
// They replace the store themselves where values saved by one row would change the next.
class SettingsControllerTest : public testing::Test {
protected:
    // The controller gets the store and sync that the fixture holds at this moment, so a test that
    // wants another store assigns it before calling. Without a country, the detection ends after 1
    // s and finds nothing.
    std::unique_ptr<SettingsController> make(std::optional<QString> country = std::nullopt)
    {
        // Designated initialisers have to follow the declaration order of Dependencies. The
        // detection lambda captures the fixture, so the controller must not outlive it.
        SettingsController::Dependencies deps {.clock = clock,
            .store = store,
            .sync = sync,
            .detectCountry = [this, country](bool) { return detectAfter(clock, 1s, country, detections); },
            .adoptRemoteVoice = nullptr};
        auto controller = std::make_unique<SettingsController>(std::move(deps));
        // Connected after construction, so a change emitted inside the constructor is not counted.
        QObject::connect(controller.get(), &DisplaySettings::changed, [this]() { ++notifications; });
        return controller;
    }

    // A controller whose first load has finished.
    std::unique_ptr<SettingsController> loaded(std::optional<QString> country = std::nullopt)
    {
        auto controller = make(std::move(country));
        // runTask moves the fake clock until the task ends, so the 1 s detection costs no real
        // time.
        runTask(clock, controller->loadSettings());
        return controller;
    }

    // These helpers write to whatever store the fixture holds now. Call them after replacing the
    // store and before making the controller.
    void storeDouble(const QString &key, double value) { runTask(clock, store->setDouble(key, value)); }
    void storeBool(const QString &key, bool value) { runTask(clock, store->setBool(key, value)); }
    void storeInt(const QString &key, qint64 value) { runTask(clock, store->setInt(key, value)); }

    // Declared first and so destroyed last, because the fake sync and running detections refer to
    // it.
    FakeClock clock;
    std::shared_ptr<MemoryStore> store = std::make_shared<MemoryStore>();
    std::shared_ptr<FakePreferencesSync> sync = std::make_shared<FakePreferencesSync>(clock);
    // Shared, because each detection coroutine keeps its own pointer to the counter.
    std::shared_ptr<int> detections = std::make_shared<int>(0);
    // Adds up over every controller that make() built in a test, and includes changes made while
    // loading. A test that counts precisely takes a starting value after the load.
    int notifications = 0;
};

TEST_F(SettingsControllerTest, FirstStartTakesTheScriptFromTheCountryAndLoadsOnlyAfterTheDetection)
{
    // Only China turns the script on by default. The script also lowers the effective size: with
    // 20 stored, the first row shows 18, while the stored size stays 20 in all three rows.
    const struct {
        const char *name;
        std::optional<QString> country;
        bool zaze;
        double effectiveSize;
    } rows[] = {{"china", u"CN"_s, true, 18}, {"kazakhstan", u"KZ"_s, false, 20}, {"undetected", {}, false, 20}};
    // Signed out, so the country alone decides the script.
    sync->signedIn = false;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto controller = make(row.country);
        // One millisecond short of the 1 s that the detection takes.
        clock.advance(999ms);
        EXPECT_FALSE(controller->isLoaded()); // the detection is still out
        runTask(clock, controller->loadSettings());
        EXPECT_TRUE(controller->isLoaded());
        EXPECT_EQ(controller->useZaze(), row.zaze);
        EXPECT_EQ(controller->fontSize(), row.effectiveSize);
        EXPECT_EQ(controller->storedFontSize(), 20);
        EXPECT_EQ(controller->lineHeight(), 1.7);
        EXPECT_FALSE(controller->hasExplicitScriptChoice());
        EXPECT_FALSE(store->getBool(u"global_useZazeScript"_s).has_value()); // the region default is not saved
    }
    EXPECT_EQ(*detections, 3); // the started load and loadSettings were one load each time
}

TEST_F(SettingsControllerTest, AStoredScriptChoiceLoadsAtOnceAndIgnoresCountryAndServer)
{
    // The country and the server below both speak for true, so a false result can come only from
    // the stored choice.
    storeBool(u"global_useZazeScript"_s, false);
    sync->answer = ordered_json {{"useZazeScript", true}};
    sync->answerDelay = 2s;
    auto controller = make(u"CN"_s);
    // Runs the work that is already due without moving time, while the server's answer is still 2
    // s away.
    clock.advance(0ms);
    EXPECT_TRUE(controller->isLoaded()); // before the server answers
    runTask(clock, controller->loadSettings());
    EXPECT_FALSE(controller->useZaze());
    EXPECT_EQ(*detections, 0);
}

TEST_F(SettingsControllerTest, ServerSizesApplyWithinTheirLimitsUnlessTheSizeIsTheUsersOwn)
{
    // Sizes outside the limits are dropped, not clamped: 11.9 and 48.5 leave the default 20 with
    // no source, while 48 is accepted. A line height is treated differently, as 1.2 is raised to
    // 1.5. Text may have blanks and a decimal comma, so " 22,5 " gives 22.5. A key that is present
    // but null stops the lookup, so the nested 30 is not used. A stored 18 without a source gives
    // way to the server's 22, but a stored 22 counts as the user's own and beats 30.
    const struct {
        const char *name;
        std::optional<double> storedSize;
        ordered_json server;
        double size;
        std::optional<Source> source;
        double line;
    } rows[] = {
        {"tooSmall", {}, {{"fontSize", 11.9}}, 20, {}, 1.7},
        {"tooLarge", {}, {{"fontSize", 48.5}}, 20, {}, 1.7},
        {"largest", {}, {{"fontSize", 48}}, 48, Source::Remote, 1.7},
        {"asText", {}, {{"readerFontSize", " 22,5 "}}, 22.5, Source::Remote, 1.7},
        {"underSettings", {}, {{"settings", {{"global_fontSize", 30}}}}, 30, Source::Remote, 1.7},
        {"topLevelWins", {}, {{"fontSize", 24}, {"settings", {{"fontSize", 30}}}}, 24, Source::Remote, 1.7},
        {"nullEndsTheSearch", {}, {{"fontSize", nullptr}, {"settings", {{"fontSize", 30}}}}, 20, {}, 1.7},
        {"oldDefaultIsNotAChoice", 18, {{"fontSize", 22}}, 22, Source::Remote, 1.7},
        {"oldSizeIsTheUsersOwn", 22, {{"fontSize", 30}}, 22, Source::Local, 1.7},
        {"lineHeightRaised", {}, {{"lineHeight", 1.2}}, 20, {}, 1.5},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        // A new store for each row, as a size and source saved by the row before would otherwise
        // be loaded here.
        store = std::make_shared<MemoryStore>();
        if (row.storedSize)
            storeDouble(u"global_fontSize"_s, *row.storedSize);
        sync->answer = row.server;
        auto controller = loaded();
        EXPECT_EQ(controller->storedFontSize(), row.size);
        EXPECT_EQ(controller->fontSizeSource(), row.source);
        EXPECT_EQ(controller->lineHeight(), row.line);
        // An accepted server size is saved together with its source.
        if (row.source == Source::Remote) {
            EXPECT_EQ(store->getDouble(u"global_fontSize"_s), row.size);
            EXPECT_EQ(store->getString(u"global_fontSize_source"_s), u"remote"_s);
        }
        // True for the last row alone. Its raised value is still recorded as coming from the
        // server.
        if (row.line == 1.5) {
            EXPECT_EQ(store->getString(u"global_lineHeight_source"_s), u"remote"_s);
        }
    }
}

TEST_F(SettingsControllerTest, ServerColoursAreReadInEveryFormAndTheDarkSurfaceTurnsDarkModeOn)
{
    // Six digits after "#" get full alpha, and eight are read with alpha first. Bare hex digits or
    // five digits are not understood and leave the background white. 4279310375 is 0xFF111827 in
    // decimal, and -15656921 is the same 32 bits read as signed (4279310375 - 4294967296).
    const struct {
        const char *name;
        ordered_json value;
        quint32 background;
        bool dark;
    } rows[] = {
        {"hashSixDigits", "#F8F3E6", kSepia, false},
        {"noPrefix", "F8F3E6", 0xFFFFFFFF, false},
        {"hexText", "0xFF111827", 0xFF111827, true},
        {"upperHexText", "0XFF111827", 0xFF111827, true},
        {"decimalText", "4279310375", 0xFF111827, true},
        {"number", 4279310375u, 0xFF111827, true},
        {"signedNumber", -15656921, 0xFF111827, true},
        {"hashEightDigits", "#FFF8F3E6", kSepia, false},
        {"hashFiveDigits", "#F8F3E", 0xFFFFFFFF, false},
        {"black", "#000000", 0xFF000000, true},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        store = std::make_shared<MemoryStore>();
        sync->answer = ordered_json {{"backgroundColor", row.value}};
        auto controller = loaded();
        EXPECT_EQ(controller->backgroundColor().rgba(), row.background);
        // The answer has no dark mode key, so the flag is worked out from the background colour
        // alone.
        EXPECT_EQ(controller->isDarkMode(), row.dark);
        EXPECT_EQ(controller->textColor(), row.dark ? QColor(Qt::white) : QColor(Qt::black));
    }
}

TEST_F(SettingsControllerTest, StoredVisualStateIsNormalisedAtLoad)
{
    // When flag and colour disagree, either may give way: a black surface turns the flag on, but
    // dark mode on a white surface keeps the flag and replaces the surface with 0xFF111827.
    const struct {
        const char *name;
        bool dark;
        quint32 background;
        bool expectedDark;
        quint32 expectedBackground;
    } rows[] = {
        {"blackTurnsDarkOn", false, 0xFF000000, true, 0xFF000000},
        {"darkOnWhiteGetsTheDarkSurface", true, 0xFFFFFFFF, true, 0xFF111827},
        {"sepiaStaysLight", false, kSepia, false, kSepia},
    };
    sync->signedIn = false;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        store = std::make_shared<MemoryStore>();
        storeBool(u"global_isDarkMode"_s, row.dark);
        // Stored as a 64-bit integer, so an opaque colour such as 0xFFFFFFFF stays the positive
        // number 4294967295.
        storeInt(u"global_backgroundColor"_s, row.background);
        auto controller = loaded();
        EXPECT_EQ(controller->isDarkMode(), row.expectedDark);
        EXPECT_EQ(controller->backgroundColor().rgba(), row.expectedBackground);
    }
}

TEST_F(SettingsControllerTest, APendingLocalChangeWinsOverTheServerUntilItIsPushed)
{
    // The server answers but has no preferences, so the load ends on the defaults.
    sync->answer = ordered_json::object();
    auto controller = loaded();
    sync->signedIn = false; // the push fails: the change stays pending
    runTask(clock, controller->setBackgroundColor(QColor::fromRgba(kSepia)));
    clock.advance(SettingsController::kPushDelay);
    EXPECT_TRUE(sync->pushes.empty());

    sync->signedIn = true;
    // Differs from the local state in three values, though the user changed just the colour. While
    // that change is pending the whole answer is held back, so the size stays 20 as well.
    sync->answer = ordered_json {{"backgroundColor", 0xFF111827u}, {"isDarkMode", true}, {"fontSize", 30}};
    // The argument true forces a read even when one was made a moment ago.
    runTask(clock, controller->refreshFromRemotePreferences(true));
    EXPECT_EQ(controller->backgroundColor().rgba(), kSepia);
    EXPECT_FALSE(controller->isDarkMode());
    EXPECT_EQ(controller->storedFontSize(), 20);

    runTask(clock, controller->setLineHeight(1.8)); // a new change, and this time the push succeeds
    clock.advance(SettingsController::kPushDelay);
    ASSERT_EQ(sync->pushes.size(), 1u);
    EXPECT_EQ(sync->pushes.back().backgroundColor, kSepia);
    // Nothing is pending after the push, so the same server answer now applies, even to the colour
    // the user had set.
    runTask(clock, controller->refreshFromRemotePreferences(true));
    EXPECT_EQ(controller->backgroundColor().rgba(), 0xFF111827);
    EXPECT_TRUE(controller->isDarkMode());
    EXPECT_EQ(controller->storedFontSize(), 30);
    EXPECT_EQ(controller->lineHeight(), 1.8); // the user's own line height stays
}

TEST_F(SettingsControllerTest, TheServerNeverOverridesAnExplicitScriptChoice)
{
    storeBool(u"global_useZazeScript"_s, false);
    // The choice is also found under another key inside "settings", and the text "yes" counts as
    // true.
    sync->answer = ordered_json {{"settings", {{"zaze_script", "yes"}}}};
    auto controller = loaded(u"CN"_s);
    EXPECT_FALSE(controller->useZaze());

    store = std::make_shared<MemoryStore>(); // no choice yet: the server's choice becomes explicit and is saved
    // This country's default would be false, so the true below comes from the server.
    auto fresh = loaded(u"KZ"_s);
    EXPECT_TRUE(fresh->useZaze());
    EXPECT_TRUE(fresh->hasExplicitScriptChoice());
    EXPECT_EQ(store->getBool(u"global_useZazeScript"_s), true);
}

TEST_F(SettingsControllerTest, ChangesWithin650MsMakeOnePushWithTheLastValues)
{
    sync->answer = ordered_json::object();
    auto controller = loaded();
    runTask(clock, controller->setFontSize(22));
    clock.advance(300ms);
    runTask(clock, controller->setFontSize(24));
    clock.advance(300ms);
    runTask(clock, controller->setFontSize(60)); // clamped to 48
    // Each change starts the wait again. With changes at 0, 300 and 600 ms the push is due at 600
    // + 650 = 1250 ms, and this brings the clock to 1249 ms. A wait counted from the first change
    // would have ended at 650 ms.
    clock.advance(649ms);
    EXPECT_TRUE(sync->pushes.empty());
    clock.advance(1ms);
    // The script is left empty because the user has not chosen one, so a region default is not
    // sent as if it were a choice.
    const PreferencesSync::Update expected {
        .backgroundColor = 0xFFFFFFFF, .isDarkMode = false, .useZazeScript = {}, .fontSize = 48, .lineHeight = 1.7};
    EXPECT_EQ(sync->pushes, std::vector {expected});
    EXPECT_EQ(store->getDouble(u"global_fontSize"_s), 48);
    EXPECT_EQ(store->getString(u"global_fontSize_source"_s), u"local"_s);

    // The script goes out at once, with the stored size rather than the effective one.
    runTask(clock, controller->setUseZazeScript(true));
    // No time passes here, which shows that a script change does not wait for the push delay.
    clock.advance(0ms);
    ASSERT_EQ(sync->pushes.size(), 2u);
    EXPECT_EQ(sync->pushes.back().useZazeScript, true);
    EXPECT_EQ(sync->pushes.back().fontSize, 48);
}

TEST_F(SettingsControllerTest, SettersNotifySaveAndSkipWhatIsAlreadySo)
{
    sync->signedIn = false;
    auto controller = loaded();
    const int afterLoad = notifications;
    runTask(clock, controller->setBackgroundColor(QColor::fromRgba(kSepia)));
    // Dark mode is already off, but this still counts as a change because the surface is not yet
    // white.
    runTask(clock, controller->setDarkMode(false)); // leaves the sepia surface for white
    EXPECT_EQ(controller->backgroundColor().rgba(), 0xFFFFFFFF);
    runTask(clock, controller->setDarkMode(false));
    runTask(clock, controller->setDarkMode(true));
    EXPECT_EQ(store->getInt(u"global_backgroundColor"_s), 0xFF111827);
    EXPECT_EQ(store->getBool(u"global_isDarkMode"_s), true);
    runTask(clock, controller->setLineHeight(1.2));
    EXPECT_EQ(controller->lineHeight(), 1.5);
    runTask(clock, controller->setNavigationSoundEnabled(false));
    runTask(clock, controller->setNavigationSoundEnabled(false));
    EXPECT_EQ(store->getBool(u"navigation_sound_enabled"_s), false);
    // Seven setter calls give five notifications: the second setDarkMode(false) and the second
    // sound call find their value already set.
    EXPECT_EQ(notifications - afterLoad, 5); // sepia, white, dark, line height, sound
}

TEST_F(SettingsControllerTest, ServerReadsAreThrottledJoinedAndLimitedTo4Seconds)
{
    sync->answer = ordered_json::object();
    auto controller = loaded();
    const int afterLoad = sync->reads;
    runTask(clock, controller->refreshFromRemotePreferences());
    clock.advance(19s);
    // After 19 s the throttle still holds this call back, and one more second lets the next one
    // read.
    runTask(clock, controller->refreshFromRemotePreferences());
    EXPECT_EQ(sync->reads, afterLoad + 1);
    clock.advance(1s);
    runTask(clock, controller->refreshFromRemotePreferences());
    EXPECT_EQ(sync->reads, afterLoad + 2);

    // A slow server: two callers share one read, which gives up after 4 s and changes nothing.
    sync->answer = ordered_json {{"fontSize", 30}};
    sync->answerDelay = 10s;
    const qint64 start = clock.nowUtcMs();
    // The task starts at once, so its read is already out when the second call arrives. That call
    // is forced too and would make a read of its own if it did not join.
    QCoro::Task<> first = controller->refreshFromRemotePreferences(true);
    runTask(clock, controller->refreshFromRemotePreferences(true));
    runTask(clock, std::move(first));
    EXPECT_EQ(clock.nowUtcMs() - start, 5000); // the 4 s limit, then the 1 s country detection
    EXPECT_EQ(sync->reads, afterLoad + 3);
    EXPECT_EQ(controller->storedFontSize(), 20);
    // The answer was due 10 s after the start and 5 s have gone by, so it has arrived by the end
    // of this step.
    clock.advance(10s); // the late answer is dropped
    EXPECT_EQ(controller->storedFontSize(), 20);
}

TEST_F(SettingsControllerTest, DisposeStopsNotificationsAndPushesAndReleasesTheServices)
{
    sync->answer = ordered_json::object();
    auto controller = loaded();
    // Leaves a push waiting that dispose() has to cancel.
    runTask(clock, controller->setFontSize(30));
    const int before = notifications;
    controller->dispose();
    // A setter may still be called after dispose(), but it neither notifies nor pushes. The second
    // that follows is longer than the push delay.
    runTask(clock, controller->setFontSize(31));
    clock.advance(1s);
    EXPECT_EQ(notifications, before);
    EXPECT_TRUE(sync->pushes.empty());
    EXPECT_TRUE(sync->disposed);
}

} // namespace

namespace {

TEST_F(SettingsControllerTest, AChangeDuringAPushMakesExactlyOneMorePassWithTheNewestValues)
{
    sync->answer = ordered_json::object();
    sync->pushDelay = 2s;
    auto controller = loaded();
    runTask(clock, controller->setFontSize(22));
    // Counting from the first change, this push runs from 650 to 2650 ms. The waits for 24 and 26
    // end at 1300 and 1950 ms, both while it is out, so they merge into one later pass and 24 is
    // not sent.
    clock.advance(SettingsController::kPushDelay); // the first push is now out for 2 s
    runTask(clock, controller->setFontSize(24));
    clock.advance(SettingsController::kPushDelay);
    runTask(clock, controller->setFontSize(26));
    clock.advance(SettingsController::kPushDelay);
    clock.advance(10s);
    ASSERT_EQ(sync->pushes.size(), 2u);
    EXPECT_EQ(sync->pushes[0].fontSize, 22);
    EXPECT_EQ(sync->pushes[1].fontSize, 26);
}

TEST_F(SettingsControllerTest, TheRegionDefaultFollowsTheCountryOnlyWithoutAChoice)
{
    sync->signedIn = false;
    // Shared with the detection lambda so that the test can change the country afterwards. make()
    // captures a fixed one, so the controller is built by hand here.
    auto country = std::make_shared<std::optional<QString>>(u"KZ"_s);
    auto controller = std::make_unique<SettingsController>(SettingsController::Dependencies {.clock = clock,
        .store = store,
        .sync = sync,
        .detectCountry = [this, country](bool) { return detectAfter(clock, 0ms, *country, detections); },
        .adoptRemoteVoice = nullptr});
    runTask(clock, controller->loadSettings());
    EXPECT_FALSE(controller->useZaze());
    // A later detection that finds China turns the default on and tells the listeners.
    int heard = 0;
    QObject::connect(controller.get(), &DisplaySettings::changed, [&heard]() { ++heard; });
    *country = u"CN"_s;
    runTask(clock, controller->refreshRegionDefault(true));
    EXPECT_TRUE(controller->useZaze());
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(store->getBool(u"global_useZazeScript"_s).has_value());
    // The detection still finds China, so ignoring this choice would turn the script on again in
    // the next refresh.
    runTask(clock, controller->setUseZazeScript(false)); // the user's choice ends the default
    runTask(clock, controller->refreshRegionDefault(true));
    EXPECT_FALSE(controller->useZaze());
}

// A store whose reads fail, as a damaged back end's may.
class FailingStore : public MemoryStore {
public:
    // Reads of the other types still work, so one failing read is enough to bring on the fallback.
    std::optional<double> getDouble(const QString &) const override { throw std::runtime_error("damaged"); }
};

TEST_F(SettingsControllerTest, AFailedLoadFallsBackToTheDefaultsAndStillLoads)
{
    store = std::make_shared<FailingStore>();
    // China would normally turn the script on. The false below shows that a failed load takes the
    // plain defaults and not the country's.
    auto controller = loaded(u"CN"_s);
    EXPECT_TRUE(controller->isLoaded());
    EXPECT_FALSE(controller->useZaze());
    EXPECT_EQ(controller->fontSize(), 20);
    EXPECT_EQ(controller->lineHeight(), 1.7);
    EXPECT_EQ(controller->backgroundColor().rgba(), 0xFFFFFFFF);
}

} // namespace
