#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// What the support features say to the user.
namespace SupportTexts {

inline const QString signInToWrite = u"Хат жазу үшін аккаунтқа кіріңіз."_s;
inline const QString signInAgain = u"Аккаунтқа қайта кіріңіз."_s;
inline const QString forbidden = u"Бұл хаттарды көруге рұқсатыңыз жоқ."_s;
inline const QString unavailable = u"Хат қызметі әзірге қолжетімсіз. Кейін қайта көріңіз."_s;
inline const QString connectFailed = u"Хат қызметіне қосылу сәтсіз. Қайта көріңіз."_s;
inline const QString textLength = u"Хат 1–4000 таңба болуы тиіс."_s;

// The support notification.
inline const QString notificationTitle = u"Zelmora · Жаңа хат"_s;
inline const QString notificationBodyForAdmin = u"Пайдаланушыдан жаңа хат келді."_s;
inline const QString notificationBodyForUser = u"Басқарушыдан жауап келді."_s;

// What enabling notifications answers.
inline const QString enableSignInFirst = u"Алдымен аккаунтқа кіріңіз."_s;
inline const QString enableRefused = u"Хабарландыруға рұқсат берілмеді. Құрылғы баптауларынан қосуға болады."_s;
inline const QString enabledWithPush = u"Жаңа хаттар туралы хабарландыру қосылды."_s;
inline const QString enabledWhileOpen = u"Қолданба ашық кезде ескерту қосылды. Push баптауы әзірге дайын емес."_s;
inline const QString enableFailed = u"Хабарландыруды қосу сәтсіз. Қайта көріңіз."_s;

} // namespace SupportTexts
