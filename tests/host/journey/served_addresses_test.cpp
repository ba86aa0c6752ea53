// Addresses as servers send them: the stand-in's covers, in-book pictures, book contents, an audio upload and songs
// are named with Cyrillic letters, spaces and percent escapes (all valid). Through the program's own wiring each
// reaches the file it names, encoded once: the cover is asked for, the book downloads and shows its picture, the
// upload and the songs play. The stand-in answers only the decoded paths, so an address encoded twice or not at
// all asks for a file that is not there.
#include "app/platform/files/asset_bundle.h"
#include "tests/host/journey/hostile_families.h"
#include "tests/host/journey/journey_driver.h"
#include "tests/host/journey/phase_process.h"
#include "tests/support/test_paths.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace std::chrono_literals;

namespace servedAddresses {
namespace {

// Set by runPhaseProcess for the child and read there twice: as the sign that this is a phase
// process, and as the home folder handed to the driver.
const char *const kHomeVariable = "ZELMORA_ADDRESSES_HOME";

bool inPhase()
{
    return qEnvironmentVariableIsSet(kHomeVariable);
}

// The path the server was asked for, as it decodes it.
QString decoded(const QString &address)
{
    return QUrl::fromPercentEncoding(address.toUtf8());
}

// The requests for the path so far, and every path asked under the folder, for a failure message.
QString askedUnder(const BackendStandIn &backEnd, const QString &folder)
{
    // Repeated requests are listed once, in the order they first came.
    QStringList asked;
    for (const StandInRequest &request : backEnd.requests()) {
        if (request.path.startsWith(folder))
            asked.append(request.path);
    }
    asked.removeDuplicates();
    return asked.join(QStringLiteral(", "));
}

// Compares with the decoded path, so callers pass their address through decoded() first.
bool asked(const BackendStandIn &backEnd, const QString &path)
{
    return !backEnd.requests("GET", path).empty();
}

// A "m:ss" time a player shows, in seconds; -1 when none shows.
int shownSeconds(QWidget *label)
{
    // Takes the first time in the text: "1:05 / 3:20" gives 1 * 60 + 5 = 65.
    static const QRegularExpression time(QStringLiteral("(\\d+):(\\d\\d)"));
    const QRegularExpressionMatch match = time.match(JourneyDriver::shownText(label));
    return match.hasMatch() ? match.captured(1).toInt() * 60 + match.captured(2).toInt() : -1;
}

struct Phase {
    Phase()
        : catalogue(AssetBundle::root())
        , journey(qEnvironmentVariable(kHomeVariable), backEnd.port())
    {
        catalogue.serve(backEnd);
    }

    // The order of the members matters: the driver's constructor needs the server's port, and
    // destruction runs in reverse, so the driver goes before the server it talks to.
    BackendStandIn backEnd;
    StandInCatalogue catalogue;
    JourneyDriver journey;
};

// Reads the book list the server gives out and returns the cover address as written there, escapes
// included; empty when the book is not listed or has no cover address. The catalogue must have an
// answer for the list, as the result is used unchecked.
QString coverAddress(const Phase &phase, const QString &bookId)
{
    const nlohmann::ordered_json books
        = nlohmann::ordered_json::parse(phase.catalogue.answerFor(QStringLiteral("/api/Books"))->body.toStdString());
    for (const nlohmann::ordered_json &book : books["items"]) {
        if (book["id"] == bookId.toStdString())
            return QString::fromStdString(book.value("coverUrl", ""));
    }
    return {};
}

} // namespace
} // namespace servedAddresses

// The parent half: it starts the phase below in a process of its own, with sound, and reports its
// outcome.
TEST(ServedAddresses, CoversPicturesBooksAndAnUploadNamedAsServersNameThemArrive)
{
    runPhaseProcess(QStringLiteral("ServedAddressesPhase.Books"), servedAddresses::kHomeVariable,
        QStringLiteral("served-addresses-books"), true);
}

// Walks through covers, then two downloaded books, then the audio upload. Each step starts from
// the page the one before returned to, so a step cannot be moved without its navigation.
TEST(ServedAddressesPhase, Books)
{
    using namespace servedAddresses;
    // In an ordinary run of the whole program the variable is not set, so the phase skips itself
    // and runs just through its parent test.
    if (!inPhase())
        GTEST_SKIP() << "a phase of ServedAddresses.*, which starts it";
    Phase phase;
    JourneyDriver &journey = phase.journey;
    BackendStandIn &backEnd = phase.backEnd;
    const QStringList books = phase.catalogue.bookIds();
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 90s));
    hostileFamilies::signIn(journey);

    journey.beginStep(QStringLiteral("covers named in Cyrillic with a space, and in percent escapes, are asked for"));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-home")));
    journey.click(journey.waitForWidget(QStringLiteral("home-tab-catalog")));
    for (const QString &book : books.mid(0, 2)) {
        const QString cover = decoded(coverAddress(phase, book));
        // Guards the test itself: a cover named plainly after the book's id would arrive however
        // it was encoded, and prove nothing.
        ASSERT_NE(cover, QStringLiteral("/uploads/covers/") + book + QStringLiteral(".png")) << "a plain fixture";
        EXPECT_TRUE(journey.waitUntil(QStringLiteral("the cover at ") + cover, [&] { return asked(backEnd, cover); }))
            << "asked: " << askedUnder(backEnd, QStringLiteral("/uploads/covers/")).toStdString();
    }

    journey.beginStep(QStringLiteral("books whose contents are named so download and open with their picture"));
    // The second and third books; the covers above were checked on the first and second.
    for (const QString &book : books.mid(1, 2)) {
        const QString card = QStringLiteral("bookshelf-card-") + book;
        QWidget *shown = journey.waitForWidget(card);
        ASSERT_TRUE(shown);
        journey.reveal(shown);
        journey.click(shown->findChild<QWidget *>(QStringLiteral("bookshelf-card-download")));
        EXPECT_TRUE(journey.waitUntil(
            QStringLiteral("the book at ") + StandInCatalogue::segmentsPath(book) + QStringLiteral(" downloaded"),
            [&] {
                // The card is looked up again on each poll, since the one found before the click
                // may have been replaced when the download ended.
                QWidget *now = journey.visible(card);
                return now && now->findChild<QWidget *>(QStringLiteral("bookshelf-card-downloaded"));
            }))
            << "asked: " << askedUnder(backEnd, QStringLiteral("/uploads/") + book).toStdString();
        // The reader shows the book's picture, which sits after its first chapter.
        journey.click(journey.visible(card));
        ASSERT_TRUE(journey.waitForWidget(QStringLiteral("wordViewerScreen"), 30s));
        const QString pictures = QStringLiteral("/uploads/") + book + QStringLiteral("/images/");
        EXPECT_TRUE(journey.waitUntil(
            QStringLiteral("the book's picture asked for under ") + pictures,
            [&] {
                // Moves on by whichever control the reader shows, scrolling or turning a page,
                // until the picture comes near enough to be loaded. The short settle gives the
                // request time to arrive before the log is read.
                if (QWidget *scroll = journey.visible(QStringLiteral("reader-scroll")))
                    journey.wheel(scroll, -3);
                else if (QWidget *next = journey.visible(QStringLiteral("reader-page-next")))
                    journey.click(next);
                journey.settle(150ms);
                for (const StandInRequest &request : backEnd.requests()) {
                    // A request under the folder is not enough: the catalogue must also have an
                    // answer for that path, which a name encoded twice would not get.
                    if (request.path.startsWith(pictures) && phase.catalogue.answerFor(request.path))
                        return true;
                }
                return false;
            },
            40s))
            << "asked: " << askedUnder(backEnd, pictures).toStdString();
        // Back to the shelf, where the next book's card is looked for.
        journey.click(journey.waitForWidget(QStringLiteral("reader-back")));
        ASSERT_TRUE(journey.waitForWidget(QStringLiteral("bookshelf-back")));
    }
    journey.click(journey.waitForWidget(QStringLiteral("bookshelf-back")));

    journey.beginStep(QStringLiteral("an audio upload named in Cyrillic with spaces plays on its page"));
    const QString audio = decoded(StandInCatalogue::kAudioUploadAddress);
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-media")));
    ASSERT_TRUE(journey.revealAndClick(QStringLiteral("tarvin-book-summaries-banner-btn")));
    const QString card = QStringLiteral("media-hub-card-upload_stand-in-media-2");
    QWidget *open = nullptr;
    ASSERT_TRUE(journey.waitUntil(QStringLiteral("the audio upload's open button"), [&] {
        QWidget *shown = journey.visible(card);
        // Cleared on each poll, so that a button found earlier is not kept after its card has
        // gone.
        open = nullptr;
        for (QWidget *child : shown ? shown->findChildren<QWidget *>() : QList<QWidget *>()) {
            // Hidden buttons of the same name are passed over, as a click needs one on the screen.
            if (child->objectName() == QLatin1String("media-hub-card-open") && child->isVisible())
                open = child;
        }
        return open != nullptr;
    }));
    journey.reveal(open);
    journey.click(open);
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("audio-watch-screen")));
    EXPECT_TRUE(
        journey.waitUntil(QStringLiteral("the upload asked for at ") + audio, [&] { return asked(backEnd, audio); }))
        << "asked: " << askedUnder(backEnd, QStringLiteral("/uploads/media/")).toStdString();
    // runPhaseProcess sets this when its sound server has an address. Without it playback is not
    // checked, and the request above is what the step proves.
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) {
        // A shown "0:00" gives 0 and no time at all gives -1, so both keep waiting; "0:01" is the
        // first that passes. On failure the page's own error text is printed.
        EXPECT_TRUE(journey.waitUntil(QStringLiteral("the upload's time to move past a second"), [&] {
            return shownSeconds(journey.visible(QStringLiteral("audio-watch-position"))) >= 1;
        })) << JourneyDriver::shownText(journey.visible(QStringLiteral("audio-watch-error"))).toStdString();
    }
    journey.click(journey.waitForWidget(QStringLiteral("audio-watch-back")));
}

// Songs whose addresses carry Cyrillic letters, spaces and percent escapes play: each is encoded once.
TEST(ServedAddresses, SongsNamedAsServersNameThemPlay)
{
    runPhaseProcess(QStringLiteral("ServedAddressesPhase.Songs"), servedAddresses::kHomeVariable,
        QStringLiteral("served-addresses-songs"), true);
}

// Gives the catalogue's songs new addresses before the launch, then plays those the list shows and
// checks both the path asked for and the running time.
TEST(ServedAddressesPhase, Songs)
{
    using namespace servedAddresses;
    if (!inPhase())
        GTEST_SKIP() << "a phase of ServedAddresses.*, which starts it";
    Phase phase;
    JourneyDriver &journey = phase.journey;
    BackendStandIn &backEnd = phase.backEnd;
    // Two songs are needed for both kinds of name below to be used.
    if (phase.catalogue.playableSongIds().size() < 2)
        GTEST_SKIP() << "no songs to play without sox";
    // The stand-in's songs named in Cyrillic with a space and in percent escapes, in turn.
    const QString origin = QStringLiteral("https://%1:%2").arg(BackendStandIn::kDefaultHost).arg(backEnd.port());
    // The second name is full of percent signs, yet arg() fills in %1 alone: it replaces the
    // lowest-numbered marker, and sequences such as %20 or %82 count as higher ones.
    const QStringList names {QStringLiteral("Жайдарман әні %1.wav"),
        QStringLiteral("%D0%96%D0%B0%D2%A3%D0%B0%20%D1%82%D0%B0%D2%A3%20%1.wav")};
    QHash<QString, QString> addresses;
    for (qsizetype at = 0; at < phase.catalogue.playableSongIds().size(); ++at) {
        const QString song = phase.catalogue.playableSongIds().at(at);
        // Even positions take the first name and odd ones the second; the position in the name
        // keeps the addresses apart, so song 0 ends in "0.wav" and song 1 in "1.wav".
        const QString address = QStringLiteral("/uploads/songs/") + names[at % names.size()].arg(at);
        const std::optional<StandInAnswer> tune = phase.catalogue.answerFor(StandInCatalogue::songStreamPath(song));
        ASSERT_TRUE(tune) << song.toStdString();
        // The tune is the one the catalogue streams for this song, now served at the decoded path,
        // while the play answer below carries the address undecoded.
        backEnd.route("GET", decoded(address), *tune);
        // The null fallback leaves the program no second address to play from, so a wrongly
        // encoded playUrl cannot be hidden by it.
        const nlohmann::ordered_json play {{"songId", song.toStdString()},
            {"playUrl", (origin + address).toStdString()}, {"fallbackUrl", nullptr}, {"lyrics", nullptr}};
        backEnd.route("GET", QStringLiteral("/api/songs/") + song + QStringLiteral("/play"),
            StandInAnswer::json(QByteArray::fromStdString(play.dump())));
        addresses.insert(song, address);
    }
    journey.launch();
    ASSERT_TRUE(journey.waitForWidget(QStringLiteral("homePage"), 90s));
    journey.click(journey.waitForWidget(QStringLiteral("home-root-tab-media")));
    // The songs the list shows, each of them.
    QStringList shown;
    journey.waitUntil(QStringLiteral("a song the stand-in plays in the list"), [&] {
        // Starts afresh on each poll, so the list holds the tiles visible at the last look and no
        // song twice.
        shown.clear();
        for (const QString &song : addresses.keys()) {
            if (journey.visible(QStringLiteral("kazakh-song-tile-") + song))
                shown.append(song);
        }
        return !shown.isEmpty();
    });
    for (const QString &song : shown) {
        const QString path = decoded(addresses.value(song));
        journey.beginStep(QStringLiteral("the song at ") + addresses.value(song) + QStringLiteral(" plays"));
        ASSERT_TRUE(journey.revealAndClick(QStringLiteral("kazakh-song-tile-") + song));
        // Paths differ by song, so a request made for an earlier song does not satisfy this wait.
        EXPECT_TRUE(journey.waitUntil(
            QStringLiteral("the song asked for at ") + path, [&] { return asked(backEnd, path); }, 30s))
            << "asked: " << askedUnder(backEnd, QStringLiteral("/uploads/songs/")).toStdString();
        // The request alone would also pass for a song that never starts; a time of at least one
        // second shows that it plays.
        EXPECT_TRUE(journey.waitUntil(QStringLiteral("the song's time to move past a second"),
            [&] { return shownSeconds(journey.visible(QStringLiteral("kazakh-songs-elapsed"))) >= 1; }));
    }
}
