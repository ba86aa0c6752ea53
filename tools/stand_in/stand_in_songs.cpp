// The songs side of the stand-in catalogue: the shipped catalogue's categories, and a play answer with a short
// sox-made tune for a few of its songs, so that a song plays against the stand-in.
#include "app/platform/files/asset_bundle.h"
#include "app/services/songs/kazakh_song_catalogue.h"
#include "tools/stand_in/backend_stand_in.h"
#include "tools/stand_in/stand_in_catalogue.h"
#include "tools/stand_in/stand_in_json.h"

#include <QProcess>
#include <QStandardPaths>
#include <nlohmann/json.hpp>

using namespace Qt::StringLiterals;

namespace {

struct PlayableSong {
    const char *id;
    // sox synth arguments: a few plucked notes over a drone, a different tune per song
    QStringList notes;
    // the words its play answer carries
    const char *lyrics;
    // its file's name, as the server writes it in the play answer: unencoded, Kazakh letters and blanks included
    const char *fileName;
};

// A 12-second mono WAV of plucked notes, or nothing when sox is not installed or fails.
QByteArray tune(const QStringList &notes)
{
    const QString sox = QStandardPaths::findExecutable(u"sox"_s);
    if (sox.isEmpty())
        return {};
    QStringList arguments {u"-R"_s, u"-n"_s, u"-r"_s, u"22050"_s, u"-c"_s, u"1"_s, u"-b"_s, u"16"_s, u"-t"_s, u"wav"_s,
        u"-"_s, u"synth"_s, u"12"_s};
    arguments += notes;
    arguments += {u"fade"_s, u"q"_s, u"0.05"_s, u"12"_s, u"1.5"_s, u"gain"_s, u"-n"_s, u"-8"_s};
    QProcess process;
    process.start(sox, arguments);
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

const std::vector<PlayableSong> &playableSongs()
{
    static const std::vector<PlayableSong> songs {
        {"DAS-0003", {u"pluck"_s, u"A3"_s, u"pluck"_s, u"E4"_s, u"sine"_s, u"A2"_s},
            "Жайдарман, жайдарман,\nДала кең, көңіл шат.", "DAS-0003.wav"},
        {"KUI-0001", {u"pluck"_s, u"D3"_s, u"pluck"_s, u"A3"_s, u"pluck"_s, u"D4"_s}, nullptr, "KUI-0001.wav"},
        {"POP-0001", {u"square"_s, u"C4"_s, u"sine"_s, u"G3"_s, u"sine"_s, u"C3"_s},
            "Жаңа таң атады,\nДаланың әні шалқиды.", "Жаңа таң (POP-0001).wav"},
    };
    return songs;
}

QString songFilePath(const PlayableSong &song)
{
    return u"/uploads/songs/"_s + QString::fromUtf8(song.fileName);
}

nlohmann::ordered_json playAnswer(const QString &id, const QString &playUrl, const char *lyrics)
{
    return {{"songId", id.toStdString()}, {"playUrl", playUrl.toStdString()}, {"fallbackUrl", nullptr},
        {"lyrics", lyrics ? nlohmann::ordered_json(lyrics) : nullptr}};
}

} // namespace

void StandInCatalogue::addSongs(const AssetBundle &assets)
{
    std::optional<KazakhSongCatalogue::Contents> contents;
    try {
        contents = KazakhSongCatalogue::parse(assets.load(KazakhSongCatalogue::kAssetKey));
    } catch (const std::exception &) {
        return; // no catalogue: the program answers from its own defaults
    }
    if (!contents)
        return;
    nlohmann::ordered_json categories = nlohmann::ordered_json::array();
    for (const KazakhSongCategory &category : contents->categories)
        categories.push_back(category.toJson());
    addJson(u"/api/songs/categories"_s, standInJson({{"categories", categories}}));

    // Made once per process: the journey test and the tool build several catalogues.
    static const std::vector<QByteArray> tunes = [] {
        std::vector<QByteArray> made;
        for (const PlayableSong &song : playableSongs())
            made.push_back(tune(song.notes));
        return made;
    }();
    for (size_t i = 0; i < playableSongs().size(); ++i) {
        if (tunes[i].isEmpty())
            continue;
        addFile(songFilePath(playableSongs()[i]), tunes[i], "audio/wav");
        m_playableSongIds.append(QString::fromLatin1(playableSongs()[i].id));
    }
}

QString StandInCatalogue::songStreamPath(const QString &songId)
{
    for (const PlayableSong &song : playableSongs()) {
        if (songId == QLatin1String(song.id))
            return songFilePath(song);
    }
    return {};
}

QString StandInCatalogue::songLyrics(const QString &songId)
{
    for (const PlayableSong &song : playableSongs()) {
        if (songId == QLatin1String(song.id) && song.lyrics)
            return QString::fromUtf8(song.lyrics);
    }
    return {};
}

void StandInCatalogue::serveSongs(BackendStandIn &backEnd) const
{
    // Every address carries the port the stand-in listens on: without it the program would ask port 443.
    const QString origin = u"https://"_s + BackendStandIn::kDefaultHost + u':' + QString::number(backEnd.port());
    for (const PlayableSong &song : playableSongs()) {
        const QString id = QString::fromLatin1(song.id);
        if (!m_playableSongIds.contains(id))
            continue;
        backEnd.route("GET", u"/api/songs/"_s + id + u"/play"_s,
            StandInAnswer::json(standInJson(playAnswer(id, origin + songFilePath(song), song.lyrics))));
    }
    // Two songs that cannot be heard, to try the failure path by hand: a host that does not exist, and a server
    // that holds its answer past the player's limit.
    backEnd.route("GET", u"/api/songs/"_s + kUnreachableSongId + u"/play"_s,
        StandInAnswer::json(standInJson(playAnswer(kUnreachableSongId,
            u"https://unreachable.zelmora.test/uploads/songs/"_s + kUnreachableSongId + u".wav"_s, nullptr))));
    const QString stalled = u"/uploads/songs/"_s + kStalledSongId + u".wav"_s;
    backEnd.route("GET", u"/api/songs/"_s + kStalledSongId + u"/play"_s,
        StandInAnswer::json(standInJson(playAnswer(kStalledSongId, origin + stalled, nullptr))));
    StandInAnswer late;
    late.body = QByteArray(4096, '\0');
    late.headers.set("Content-Type", "audio/wav");
    late.delay = kStalledSongDelay;
    backEnd.route("GET", stalled, late);
}
