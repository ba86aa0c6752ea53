/*
 * Supplies the fixed name lists used to classify songs. Each function builds its list on the first
 * call and returns a reference to that one shared copy, so callers can keep the reference and need
 * not copy.
 */
#include "app/models/songs/song_keyword_tables.h"

using namespace Qt::StringLiterals;

namespace songKeywords {

const QStringList &qobyzNames()
{
    static const QStringList names {u"ықылас"_s, u"қорқыт"_s};
    return names;
}

const QStringList &marchNames()
{
    static const QStringList names {u"махамбет"_s};
    return names;
}

const std::vector<SchoolGroup> &traditionalSchools()
{
    // Order matters when names from two groups occur in one song, as the earlier group is tested
    // first. Matching by substring means that a short keyword also hits inside longer words.
    static const std::vector<SchoolGroup> groups {
        {{u"құрманғазы"_s, u"нұрпейісова"_s, u"қазанғап"_s, u"сейтек"_s, u"мұхит"_s, u"ғарифолла"_s,
             u"дәулеткерей"_s, u"адай"_s},
            u"Батыс Қазақстан күй-жыр мектебі (Төкпе)"_s},
        {{u"тәттімбет"_s, u"біржан"_s, u"ақан сері"_s, u"естай"_s, u"үкілі ыбырай"_s, u"жаяу мұса"_s, u"әсет"_s,
             u"мәди"_s, u"абай"_s},
            u"Арқа ән-күй мектебі (Шертпе)"_s},
        {{u"сүйінбай"_s, u"жамбыл"_s, u"кенен"_s, u"нартай"_s, u"үмбетәлі"_s}, u"Жетісу ән-күй мектебі"_s},
        {{u"нұртуған"_s, u"базар жырау"_s, u"тұрмағамбет"_s, u"жиенбай"_s, u"кете жүсіп"_s},
            u"Сыр бойы жыршылық мектебі"_s},
        {{u"байжігіт"_s, u"сүгір"_s, u"момбеков"_s}, u"Қаратау күйшілік-жыршылық мектебі"_s},
    };
    return groups;
}

} // namespace songKeywords
