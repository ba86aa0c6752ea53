// zelmora-tool shelves [--at TIME] [--rotation N]: each home book shelf's picks for the shipped home snapshot, in
// the day-stable order and after the three-hour step of the given time and rotation.
#include "app/platform/files/asset_bundle.h"
#include "app/platform/system/system_clock.h"
#include "app/services/books/home_discovery_selection.h"
#include "app/services/offline_snapshots/offline_snapshot_service.h"
#include "app/storage/memory_store.h"
#include "tool_command.h"

#include <QEventLoop>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

// How many books are picked for a shelf; the day order is printed in full beside them.
constexpr int kShelfPicks = 8;

// Filled by readShippedHome and read by runShelves. `done` turns true after `home` is complete, so
// it also says that the snapshot may be used.
struct ShippedHome {
    HomeSnapshotData home;
    bool done = false;
};

// The asset root is copied into the coroutine's frame, while `read` and `loop` are the caller's
// and must last until it has finished. Both fields are set before quit, because the caller goes on
// as soon as the loop returns.
QCoro::Task<> readShippedHome(QString assetRoot, ShippedHome &read, QEventLoop &loop)
{
    static SystemClock clock;
    // An empty store: the snapshot read falls back to the bundled seed, never to this machine's stored one.
    OfflineSnapshotService service({.clock = &clock,
        .preferences = std::make_shared<MemoryStore>(),
        .library = nullptr,
        .assets = AssetBundle(assetRoot)});
    QCoro::Task<HomeSnapshotData> reading = service.readHomeSnapshot();
    read.home = co_await std::move(reading);
    read.done = true;
    loop.quit();
}

void printLine(const QString &line)
{
    std::printf("%s\n", qPrintable(line));
}

// An empty list gives a dash, so a shelf without books still shows a readable line.
QString idsOf(const QList<BookModel> &books)
{
    QStringList ids;
    for (const BookModel &book : books)
        ids += book.id;
    return ids.isEmpty() ? u"-"_s : ids.join(u", "_s);
}

// Reads the options, waits for the snapshot, then prints two lists for each shelf: the order of
// the day and the picks for the given time. Comparing them shows what the time and the rotation
// changed.
int runShelves(const std::vector<std::string> &args)
{
    QDateTime at = QDateTime::currentDateTime();
    int rotation = 0;
    QString assetRoot = AssetBundle::root().rootDir();
    for (size_t i = 0; i < args.size(); ++i) {
        // Starts afresh for each argument. An unknown option, a missing value and a value that
        // cannot be read all clear it, and so share the one usage message and exit code 2.
        bool ok = true;
        if (args[i] == "--at" && i + 1 < args.size()) {
            // A time without an offset is taken as local time, so 2025-03-05T13:40 means 13:40 on
            // this machine's clock. Text that does not parse gives an invalid QDateTime, which the
            // next line catches.
            at = QDateTime::fromString(QString::fromStdString(args[++i]), Qt::ISODate);
            ok = at.isValid();
        } else if (args[i] == "--rotation" && i + 1 < args.size()) {
            rotation = QString::fromStdString(args[++i]).toInt(&ok);
        } else if (args[i] == "--assets" && i + 1 < args.size()) {
            assetRoot = QString::fromStdString(args[++i]);
        } else {
            ok = false;
        }
        if (!ok) {
            std::fputs("usage: zelmora-tool shelves [--at YYYY-MM-DDTHH:MM] [--rotation N] [--assets DIR]\n", stderr);
            return 2;
        }
    }
    ShippedHome read;
    QEventLoop loop;
    QCoro::Task<> reading = readShippedHome(assetRoot, read, loop);
    // The task has been running since it was created. If it is already done, its quit is past and
    // entering the loop would hang.
    if (!read.done)
        loop.exec();
    const HomeSnapshotData &home = read.home;
    // The line names the slot along with the time, so that two runs with different times can be
    // told apart by slot or seen to share one.
    printLine(u"at %1 (slot %2), rotation %3"_s.arg(at.toString(Qt::ISODate), HomeDiscoverySelection::slotKey(at))
                  .arg(rotation));
    for (const QString &shelf : HomeDiscoverySelection::shelfNames()) {
        // The pool is the shelf's full set of candidates, and both selections below draw on it.
        // That way a difference between the two lines comes from the time, the count and the
        // rotation, not from other books.
        const QList<BookModel> pool = HomeDiscoverySelection::poolFor(shelf, home.books, home.categories);
        // At midnight with no rotation nothing is stepped on: the day's own order.
        const QList<BookModel> dayOrder = HomeDiscoverySelection::select(
            pool, QDateTime(at.date(), QTime(0, 0)), int(pool.size()), home.recommendedBookIds);
        // Uses the real time and the rotation, where the day order above used midnight and none,
        // and asks for at most the shelf's number of picks instead of the whole pool.
        const QList<BookModel> picks
            = HomeDiscoverySelection::select(pool, at, kShelfPicks, home.recommendedBookIds, {}, rotation);
        printLine(u"\n%1: %2 books"_s.arg(shelf).arg(pool.size()));
        printLine(u"  day order: "_s + idsOf(dayOrder));
        printLine(u"  picks:     "_s + idsOf(picks));
    }
    return 0;
}

const ToolCommand shelves("shelves", "shelves [--at TIME] [--rotation N] [--assets DIR]",
    "prints each home book shelf's picks for the shipped snapshot: the day-stable order and the three-hour step",
    {{"--at TIME", "the local time to pick for, as 2025-03-05T13:40 (default: now)"},
        {"--rotation N", "how many rotations past the slot's own step (default 0)"},
        {"--assets DIR", "the asset root holding assets/offline (default: Resources beside bin)"}},
    runShelves);

} // namespace
