// The settings and the offline snapshot, as the program stores them.
#include "app/controllers/settings_controller.h"
#include "app/platform/system/system_clock.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/shell/pages/home_pages.h"
#include "app/storage/content_cache_setup.h"
#include "app/utils/json/json.h"
#include "engine/platform_preferences.h"
#include "tests/host/interrupted_writes/child_world.h"
#include "tests/host/interrupted_writes/interrupted_write_rows.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The settings as the program's settings holder reads them at start.
struct ShownSettings {
    double fontSize;
    bool useZaze;
};

// A new controller is built for each call, so the values come from the store and not from one that
// is already loaded.
ShownSettings loadSettings(ChildWorld &world)
{
    SettingsController settings(homePages::settingsDependencies(ChildWorld::clock()));
    world.run(settings.loadSettings());
    return {settings.storedFontSize(), settings.useZaze()};
}

// The row arms the folder of the preferences file, not the file itself, so a temporary file
// written beside it is held as well.
InterruptedWriteRow settingsRow()
{
    return {
        .name = "SettingsSave",
        .before =
            [](ChildWorld &world) {
                SettingsController settings(homePages::settingsDependencies(ChildWorld::clock()));
                world.run(settings.loadSettings());
                // Two settings are stored but the killed write changes only the font size, so the
                // checks can also see whether saving one value keeps the other.
                world.run(settings.setUseZazeScript(true));
                world.run(settings.setFontSize(22));
            },
        .heldPath
        = [](ChildWorld &) { return QFileInfo(PlatformPreferences::defaultFilePath()).path().toUtf8() + '/'; },
        .write =
            [](ChildWorld &world) {
                SettingsController settings(homePages::settingsDependencies(ChildWorld::clock()));
                // Loading first lets the controller start from the stored values, as the program
                // does, before one of them is changed.
                world.run(settings.loadSettings());
                world.run(settings.setFontSize(26));
            },
        .afterKill =
            [](ChildWorld &world) {
                const ShownSettings shown = loadSettings(world);
                // The size must still be 22. A 26 would mean that the killed save was taken as
                // done, and any other value that the earlier save was lost.
                EXPECT_EQ(shown.fontSize, 22);
                EXPECT_TRUE(shown.useZaze);
            },
        .afterWrite =
            [](ChildWorld &) {
                // Reads the stored JSON itself, without a controller. A missing key reads as 0 or
                // false, so it fails these checks too.
                const QJsonObject stored = ChildWorld::storedPreferences();
                EXPECT_EQ(stored.value(u"zelmora.global_fontSize"_s).toDouble(), 26);
                EXPECT_EQ(stored.value(u"zelmora.global_useZazeScript"_s).toBool(), true);
            },
    };
}

QString bookshelfSnapshotFile()
{
    return ContentCacheSetup::defaultFolder() + u'/' + OfflineSnapshotService::kBookshelfSnapshotKey + u".json"_s;
}

// The server's books first, and a long list after them: a snapshot that takes a while to write.
QStringList manyBookIds(ChildWorld &world)
{
    // Adds kitap-0 to kitap-2999, so a catalogue of 5 books would give 3005 ids. The snapshot
    // saved before has only the catalogue's own, which tells the two apart.
    QStringList ids = world.catalogue().bookIds();
    for (int i = 0; i < 3000; ++i)
        ids.append(u"kitap-"_s + QString::number(i));
    return ids;
}

// The earlier snapshot is short and the killed one long, and both go through the service, so the
// second save replaces the first under the same key.
InterruptedWriteRow offlineSnapshotRow()
{
    return {
        .name = "OfflineSnapshot",
        .before =
            [](ChildWorld &world) {
                world.run(OfflineSnapshotService::instance().saveBookshelfSnapshot(
                    {.recommendedBookIds = world.catalogue().bookIds()}));
            },
        .heldPath = [](ChildWorld &) { return ContentCacheSetup::defaultFolder().toUtf8() + '/'; },
        .write =
            [](ChildWorld &world) {
                world.run(OfflineSnapshotService::instance().saveBookshelfSnapshot(
                    {.recommendedBookIds = manyBookIds(world)}));
            },
        .afterKill =
            [](ChildWorld &world) {
                // This runs in a new process, so the service has nothing in memory from the
                // earlier save and must read the folder.
                const BookshelfSnapshotData shown
                    = world.run(OfflineSnapshotService::instance().readBookshelfSnapshot());
                EXPECT_EQ(shown.recommendedBookIds, world.catalogue().bookIds()) << "the snapshot saved before";
                // The row gives only ids to the save; the books have to be filled in by the
                // service by the time the snapshot is read back.
                EXPECT_FALSE(shown.books.isEmpty());
            },
        .afterWrite =
            [](ChildWorld &world) {
                const QByteArray stored = ChildWorld::readFile(bookshelfSnapshotFile());
                // The view does not own its bytes, so stored has to stay alive while they are
                // parsed.
                const std::optional<ordered_json> document
                    = json::parse(std::string_view(stored.constData(), stored.size()));
                // A file cut short does not parse as JSON; its last 200 bytes are printed because
                // the cut shows there.
                ASSERT_TRUE(document) << stored.right(200).toStdString();
                const ordered_json *recommended = json::findAny(*document, {"recommendedBookIds"});
                // The pointer is tested first, so a missing list fails the check without being
                // dereferenced.
                EXPECT_TRUE(recommended && recommended->size() == size_t(manyBookIds(world).size()));
            },
    };
}

} // namespace

std::vector<InterruptedWriteRow> storeRows()
{
    return {settingsRow(), offlineSnapshotRow()};
}
