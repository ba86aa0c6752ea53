/*
 * Reads and writes song categories as JSON and supplies a built-in list of them. fromJson accepts
 * two spellings for most keys, while toJson writes just the camelCase one, so written data can be
 * read back by the same code. The built-in list is made once and shared by reference.
 */
#include "app/models/songs/kazakh_song_category.h"

#include "app/models/songs/song_json_readers.h"

using namespace Qt::StringLiterals;
using songJson::asDouble;
using songJson::asInt;
using songJson::asString;
using songJson::memberOr;

// For keys with two spellings, memberOr is given the camelCase name and the snake_case name, so
// data in either style fills the same field. The keys "order" and "description" are single words
// and need one lookup. A new field has to be added here and in toJson, or it is lost when a
// category is written and read again.
KazakhSongCategory KazakhSongCategory::fromJson(const ordered_json &map)
{
    KazakhSongCategory category;
    // The fallback of 1 agrees with the initial value of the field.
    category.order = asInt(songJson::member(map, "order"), 1);
    category.categoryCode = asString(memberOr(map, "categoryCode", "category_code"));
    category.categorySlug = asString(memberOr(map, "categorySlug", "category_slug"));
    category.genreTitleKk = asString(memberOr(map, "genreTitleKk", "genre_title_kk"));
    category.folderName = asString(memberOr(map, "folderName", "folder_name"));
    category.idRange = asString(memberOr(map, "idRange", "id_range"));
    category.tracksCount = asInt(memberOr(map, "tracksCount", "tracks_count"));
    category.totalSizeMb = asDouble(memberOr(map, "totalSizeMb", "total_size_mb"));
    category.totalSizeGb = asDouble(memberOr(map, "totalSizeGb", "total_size_gb"));
    category.totalDurationHours = asDouble(memberOr(map, "totalDurationHours", "total_duration_hours"));
    category.coverUrl = asString(memberOr(map, "coverUrl", "cover_url"));
    category.description = asString(songJson::member(map, "description"));
    return category;
}

ordered_json KazakhSongCategory::toJson() const
{
    // ordered_json keeps insertion order, so the sequence of assignments below is the order of
    // keys in the output.
    ordered_json out = ordered_json::object();
    out["order"] = order;
    out["categoryCode"] = categoryCode;
    out["categorySlug"] = categorySlug;
    out["genreTitleKk"] = genreTitleKk;
    out["folderName"] = folderName;
    out["idRange"] = idRange;
    out["tracksCount"] = tracksCount;
    out["totalSizeMb"] = totalSizeMb;
    out["totalSizeGb"] = totalSizeGb;
    out["totalDurationHours"] = totalDurationHours;
    out["coverUrl"] = coverUrl;
    out["description"] = description;
    return out;
}

// The static list is initialised once, even with several threads calling, and the reference stays
// valid for the rest of the program. Callers that want to change entries must copy it.
const QList<KazakhSongCategory> &KazakhSongCategory::defaults()
{
    // Sets just the six fields that the built-in entries know. Folder name, id range and cover
    // stay empty, and sizes and duration stay 0, so code that shows a default category must cope
    // with those values.
    const auto make = [](qint64 order, QString code, QString slug, QString title, qint64 tracks, QString about) {
        KazakhSongCategory category;
        category.order = order;
        category.categoryCode = std::move(code);
        category.categorySlug = std::move(slug);
        category.genreTitleKk = std::move(title);
        category.tracksCount = tracks;
        category.description = std::move(about);
        return category;
    };
    // The order values run from 1 to 11 in list order. The codes are the same eleven that
    // KazakhSongItem::effectiveSongType maps to labels; a code added here alone would make its
    // songs fall back to their genre text there. Track counts are fixed figures and do not follow
    // the real catalogue.
    static const QList<KazakhSongCategory> list {
        make(1, u"POP"_s, u"qazaq_estradasy_pop"_s, u"Қазақ эстрадасы / Поп"_s, 2677,
            u"Қазақ эстрадасының таңдаулы хит әндері мен лирикалық туындылары"_s),
        make(2, u"KUI"_s, u"kui_aspaptyq"_s, u"Күй / Аспаптық музыка"_s, 416,
            u"Құрманғазы, Дәулеткерей, Тәттімбет, Қазанғап және Дина бастаған қазақ күй өнерінің алтын қоры"_s),
        make(3, u"RET"_s, u"retro_altyn_qor"_s, u"Ретро әндер (Алтын қор)"_s, 472,
            u"Шәмші Қалдаяқов, Нұрғиса Тілендиев пен Әбілахат Еспаевтың туындыларымен жеткен ХХ ғасырдың сағынышты ретро әндері."_s),
        make(4, u"TER"_s, u"zhyr_terme_tolgau"_s, u"Жыр-терме / Толғау"_s, 484,
            u"Сыпыра жырау, Нұртуған, Мұрат Мөңкеұлы мен Жамбылдың және бүгінгі жыршылардың термелері мен толғаулары."_s),
        make(5, u"DAS"_s, u"dasturli_halyq_ani"_s, u"Дәстүрлі ән / Халық әні"_s, 474,
            u"Арқа, Жетісу, Батыс, Сыр және Алтай-Тарбағатай дәстүрлі ән мектептері мен халық әндері"_s),
        make(6, u"EPO"_s, u"batyrlar_zhyry_dastan"_s, u"Батырлар жыры / Дастан"_s, 129,
            u"Батырлар жыры, лиро-эпостық дастандар мен тарихи жырлар"_s),
        make(7, u"ARC"_s, u"tarihi_muragat"_s, u"Тарихи мұрағат / Дәуір үні"_s, 72,
            u"Қазақ әдебиеті, мәдениеті мен өнерінің ұлы тұлғаларының өз дауысымен сақталған тарихи мұрағат жазбалары"_s),
        make(8, u"TOI"_s, u"salt_dastur_toi"_s, u"Салт-дәстүр / Той әндері"_s, 69,
            u"Беташар, жар-жар, сыңсу, тойбастар және қазақтың салт-дәстүр әндері"_s),
        make(9, u"BAL"_s, u"besik_zhyry_balalar"_s, u"Бесік жыры / Балалар әні"_s, 65,
            u"Ана әлдиі, бесік жырлары және бүлдіршіндерге арналған балалар әндері"_s),
        make(10, u"RAP"_s, u"rap_hiphop_rnb"_s, u"Рэп / Хип-хоп / R&B"_s, 62,
            u"Қазақ тіліндегі заманауи хип-хоп, рэп және R&B бағытындағы тректер"_s),
        make(11, u"OST"_s, u"soundtrack_kino"_s, u"Саундтрек / Кино әні"_s, 12,
            u"Отандық кинофильмдер мен телехикаялардың саундтректері"_s),
    };
    return list;
}
