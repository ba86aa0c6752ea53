/*
 * Holds the hub's Kazakh deletion texts, some whole and some fragments that deleteMediaQuestion
 * joins into one sentence.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// What the media hub tells the user about deletions.
namespace MediaHubTexts {

inline const QString audioNoun = u"аудионы"_s;
inline const QString videoNoun = u"видеоны"_s;
inline const QString deleteMediaTitle = u"Медианы түбегейлі өшіру"_s;
inline const QString deleteCourseTitle = u"Курсты түбегейлі өшіру"_s;
inline const QString cancel = u"Бас тарту"_s;
inline const QString deleteForGood = u"Түбегейлі өшіру"_s;
// The fragments carry their own spaces, and the suffix in deletedFromPlatforms starts with a
// hyphen to attach to the last platform name: "серверден және " + "YouTube / Tencent" + "-тен
// түбегейлі өшіріледі." A changed space or hyphen here shows up in the joined question.
inline const QString fromServerAnd = u"серверден және "_s;
inline const QString deletedFromPlatforms = u"-тен түбегейлі өшіріледі."_s;
inline const QString deletedFromServer = u"серверден түбегейлі өшіріледі."_s;
inline const QString ifWeDelete = u" өшірсек, ол "_s;
inline const QString courseIfWeDelete = u" курсын өшірсек, ол серверден түбегейлі өшіріледі."_s;
inline const QString audioDeleted = u"Аудио өшірілді"_s;
inline const QString videoDeleted = u"Видео өшірілді"_s;
inline const QString signInToDelete = u"Өшіру үшін аккаунтқа қайта кіріңіз"_s;
inline const QString mediaNotDeleted = u"Медиа өшірілмеді: "_s;
inline const QString courseDeleted = u"Курс өшірілді"_s;
inline const QString errorPrefix = u"Қате: "_s;

} // namespace MediaHubTexts
