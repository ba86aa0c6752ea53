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
inline const QString unreadableAnswer = u"Хат қызметінің жауабын оқу мүмкін болмады. Кейін қайта көріңіз."_s;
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

// The chat, the administrators' inbox and the profile's entry.
inline const QString chatUserTitle = u"Басқарушымен байланыс"_s;
inline const QString chatAdminTitle = u"Пайдаланушы хаты"_s;
inline const QString chatSubtitle = u"Zelmora қолдау қызметі"_s;
inline const QString enableNotificationsAction = u"Хабарландыруды қосу"_s;
inline const QString signInPrompt = u"Басқарушыға хат жазу үшін аккаунтқа кіріңіз."_s;
inline const QString signIn = u"Кіру"_s;
inline const QString reload = u"Қайта жүктеу"_s;
inline const QString inputHint = u"Хабарлама жазыңыз…"_s;
inline const QString sendAction = u"Жіберу"_s;
inline const QString olderMessages = u"Бұрынғы хаттар"_s;
inline const QString loadingOlder = u"Жүктелуде…"_s;
inline const QString introduction = u"Сұрағыңызды немесе ұсынысыңызды жазыңыз. Жауап осы чатқа келеді."_s;
inline const QString managerName = u"Басқарушы"_s;
inline const QString loadFailureTitle = u"Байланыс орнатылмады"_s;
inline const QString retry = u"Қайта көру"_s;
inline const QString inboxTitle = u"Хаттар жәшігі"_s;
inline const QString inboxRefresh = u"Жаңарту"_s;
inline const QString inboxEmpty = u"Әзірге хат келген жоқ."_s;
inline const QString accountChanged = u"Аккаунт өзгерді. Бұл бетті қайта ашыңыз."_s;
inline const QString inboxSubtitle = u"Пайдаланушылардан келген хаттар"_s;
inline const QString contactTitle = u"Басқарушыға хабарласу"_s;
inline const QString contactSubtitle = u"Сұрақ, ұсыныс немесе көмек"_s;

} // namespace SupportTexts
