/*
 * Reads a song record from JSON, writes it back, and works out stream addresses, a duration text,
 * country visibility and a numeric year from its fields. Reading tries an English key first and,
 * for many fields, a second key that mixes Kazakh and English; writing uses the English keys
 * alone, so a record read through the second keys is stored under the first. Writing also takes
 * the five classification values from the effective getters instead of the raw fields, so a stored
 * record that is read again may hold labels its source left blank.
 */
#include "app/models/songs/kazakh_song_item.h"

#include "app/models/songs/song_json_readers.h"
#include "app/utils/text/ecma_regex.h"

#include <cmath>

using namespace Qt::StringLiterals;
using songJson::asDouble;
using songJson::asInt;
using songJson::asOptionalString;
using songJson::asString;
using songJson::member;
using songJson::memberOr;

namespace {

// An empty optional becomes JSON null, so the key stays in the record; on reading, member() treats
// null as absent and the optional is empty again.
ordered_json optionalJson(const std::optional<QString> &text)
{
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

} // namespace

KazakhSongItem KazakhSongItem::fromJson(const ordered_json &map)
{
    KazakhSongItem song;
    song.id = asString(member(map, "id"));
    song.index = asInt(memberOr(map, "index", "реттік_нөмірі_index"));
    song.title = asString(memberOr(map, "title", "тақырыбы_title"));
    song.performer = asString(memberOr(map, "performer", "орындаушы_performer"));
    song.composer = asString(memberOr(map, "composer", "сазгер_әнін_жазған_composer"));
    song.lyricist = asString(memberOr(map, "lyricist", "автор_сөзін_жазған_lyricist"));
    song.genre = asString(memberOr(map, "genre", "жанры_genre"));
    song.style = asString(memberOr(map, "style", "стилі_style"));
    song.year = asString(memberOr(map, "year", "жылы_year"));
    song.era = asString(memberOr(map, "era", "дәуірі_era"));
    song.mood = asString(memberOr(map, "mood", "сарыны_mood"));
    song.language = asString(memberOr(map, "language", "тілі_language"));
    song.categoryCode = asString(memberOr(map, "categoryCode", "санат_коды_category_code"));
    song.categoryFolder = asString(memberOr(map, "categoryFolder", "санат_папкасы_category_folder"));
    song.durationSec = asDouble(member(map, "durationSec"));
    song.fileSizeMb = asDouble(member(map, "fileSizeMb"));
    // The defaults are passed again here because the assignment overwrites the member
    // initialisers; without them a missing bitrate would become 0.
    song.bitrateKbps = asDouble(member(map, "bitrateKbps"), 320);
    song.sampleRateHz = asInt(member(map, "sampleRateHz"), 44100);
    song.format = asString(member(map, "format"), u"mp3"_s);
    song.coverUrl = asString(member(map, "coverUrl"));
    song.audioUrl = asString(member(map, "audioUrl"));
    song.vodFileId = asOptionalString(member(map, "vodFileId"));
    song.vodPlayUrl = asOptionalString(member(map, "vodPlayUrl"));
    song.lyrics = asOptionalString(memberOr(map, "lyrics", "ән_сөзі_lyrics"));
    // Must follow the reading of lyrics: a record with a lyrics text counts as having lyrics even
    // when its flag is false or missing.
    song.hasLyrics = songJson::isJsonTrue(member(map, "hasLyrics")) || song.lyrics.has_value();
    song.isRestrictedInChina = songJson::isJsonTrue(member(map, "isRestrictedInChina"))
        || songJson::isJsonTrue(member(map, "қытайда_шектелген_is_restricted_in_china"));
    const ordered_json *allowed = member(map, "offlineDownloadAllowed");
    // Only a JSON false forbids the download. A missing key, null, 0 or the text "false" leaves it
    // allowed.
    song.offlineDownloadAllowed = !(allowed && allowed->is_boolean() && !allowed->get<bool>());
    song.songType = asString(memberOr(map, "songType", "түрі_song_type"));
    song.rhythm = asString(memberOr(map, "rhythm", "ритмі_rhythm"));
    song.instrument = asString(memberOr(map, "instrument", "аспабы_instrument"));
    song.accompaniment = asString(memberOr(map, "accompaniment", "сүйемелі_accompaniment"));
    song.traditionalSchool = asString(memberOr(map, "traditionalSchool", "дәстүрлі_мектебі_traditional_school"));
    return song;
}

ordered_json KazakhSongItem::toJson() const
{
    ordered_json out = ordered_json::object();
    out["id"] = id;
    out["index"] = index;
    out["title"] = title;
    out["performer"] = performer;
    out["composer"] = composer;
    out["lyricist"] = lyricist;
    out["genre"] = genre;
    out["style"] = style;
    out["year"] = year;
    out["era"] = era;
    out["mood"] = mood;
    out["language"] = language;
    out["categoryCode"] = categoryCode;
    out["categoryFolder"] = categoryFolder;
    out["durationSec"] = durationSec;
    out["fileSizeMb"] = fileSizeMb;
    out["bitrateKbps"] = bitrateKbps;
    out["sampleRateHz"] = sampleRateHz;
    out["format"] = format;
    out["coverUrl"] = coverUrl;
    out["audioUrl"] = audioUrl;
    out["vodFileId"] = optionalJson(vodFileId);
    out["vodPlayUrl"] = optionalJson(vodPlayUrl);
    out["hasLyrics"] = hasLyrics;
    out["lyrics"] = optionalJson(lyrics);
    out["isRestrictedInChina"] = isRestrictedInChina;
    out["offlineDownloadAllowed"] = offlineDownloadAllowed;
    out["songType"] = effectiveSongType();
    out["rhythm"] = effectiveRhythm();
    out["instrument"] = effectiveInstrument();
    out["accompaniment"] = effectiveAccompaniment();
    out["traditionalSchool"] = effectiveTraditionalSchool();
    return out;
}

KazakhSongItem KazakhSongItem::copyWith(std::optional<QString> newLyrics) const
{
    KazakhSongItem copy = *this;
    if (newLyrics)
        copy.lyrics = std::move(newLyrics);
    // The flag may be true with no text held, here when newLyrics is none and in fromJson when
    // only the flag was sent, so test lyrics itself before using it.
    copy.hasLyrics = true;
    return copy;
}

// The VOD address wins when it has anything besides white space; otherwise the result is the
// trimmed audio address, which may be empty.
QString KazakhSongItem::primaryStreamUrl() const
{
    const QString vod = vodPlayUrl.value_or(QString()).trimmed();
    return vod.isEmpty() ? audioUrl.trimmed() : vod;
}

std::optional<QString> KazakhSongItem::fallbackStreamUrl() const
{
    const QString vod = vodPlayUrl.value_or(QString()).trimmed();
    const QString audio = audioUrl.trimmed();
    // A fallback exists only when the primary address is the VOD one and the audio address differs
    // from it, so a retry never repeats the same address.
    if (vod.isEmpty() || audio.isEmpty() || vod == audio)
        return std::nullopt;
    return audio;
}

QString KazakhSongItem::formattedDuration() const
{
    const double rounded = std::round(durationSec);
    // Written as a negation so that NaN, which fails every comparison, also gets the default text.
    // A length of 0.4 rounds to 0 and gives "03:30", while 0.5 rounds to 1 and gives "00:01".
    if (!(rounded >= 1))
        return u"03:30"_s;
    // Capped before the conversion, since converting a double outside the range of qint64 is
    // undefined; infinity ends at the cap as well.
    const qint64 total = rounded > 9e15 ? qint64(9e15) : qint64(rounded);
    // Minutes are not carried into hours: 215.4 seconds gives "03:35" and 3725 gives "62:05".
    return u"%1:%2"_s.arg(total / 60, 2, 10, QChar(u'0')).arg(total % 60, 2, 10, QChar(u'0'));
}

bool KazakhSongItem::shouldAppearForCountry(const std::optional<QString> &countryCode) const
{
    // Only the code CN, in any letter case and with spaces around it, brings the restriction into
    // play; an unknown country sees every song.
    if (!countryCode || countryCode->trimmed().toUpper() != u"CN"_s)
        return true;
    return !isRestrictedInChina;
}

std::optional<int> KazakhSongItem::parsedNumericYear() const
{
    // Takes the first free-standing year from 1900 to 2099, so "1985-1990" gives 1985 and "1890"
    // gives none. The pattern is static and built once.
    static const EcmaRegex pattern(uR"(\b(19\d{2}|20\d{2})\b)");
    const std::optional<EcmaRegex::Match> found = pattern.match(year);
    if (!found)
        return std::nullopt;
    return found->captured(1).toInt();
}
