/*
 * Supplies the wording of the book translation mode, from the search and the choice by hand to the
 * job lists and their statuses. It holds text only. The strings named as prefixes end in a space,
 * so a value can be appended directly. Being inline, each string is one object for the whole
 * program, however many sources include it.
 */
#pragma once

#include <QString>

// The texts of the hub's book translation mode.
namespace AiBookTexts {

using namespace Qt::StringLiterals;

inline const QString toolTitle = u"Кітап аудармасы"_s;
inline const QString toolSubtitle = u"Кітап іздеу және аудармаларды басқару"_s;
// This text and the next both name the editor and admin roles, so a change of who may enter must
// reach both.
inline const QString signedOut = u"Кітап аудармасын басқару editor/admin аккаунтына ашық."_s;
inline const QString notAllowed = u"Бұл бөлім editor/admin аккаунтына ғана ашық."_s;
inline const QString emptySearch = u"Іздеу үшін атау, автор не тақырып жазыңыз"_s;
// Sends the reader on to typing the book by hand, so it holds only while the manual field is
// offered.
inline const QString noMatch = u"Сәйкес кітап табылмады. Қолмен жазыңыз да жіберіп көріңіз."_s;
inline const QString searchFailed = u"Кітап іздеу сәтсіз"_s;
// %1: the limit.
inline const QString instructionsTooLong = u"Нұсқау көлемі %1 таңбадан аспауы керек"_s;
inline const QString nothingChosen = u"Алдымен кітапты таңдаңыз не қолмен жазыңыз"_s;
inline const QString startFailed = u"Кітап аудармасын бастау сәтсіз"_s;
inline const QString jobsFailed = u"Кітап job тізімі жүктелмеді"_s;
inline const QString topicsFailed = u"Кітап тақырыптарын жүктеу сәтсіз"_s;
inline const QString queued = u"Кітап аудармасы кезекке жіберілді"_s;
inline const QString finishedPrefix = u"Дайын болды: "_s;
// The same words as toolTitle, kept apart so that either can change alone.
inline const QString defaultJobName = u"Кітап аудармасы"_s;

inline const QString searchLabel = u"Кітап іздеу"_s;
inline const QString searchHint = u"Атау, автор немесе тақырып: мысалы Мұхтар Әуезов"_s;
inline const QString searchButton = u"Іздеу"_s;
inline const QString resultsLabel = u"Табылған кітаптар"_s;
inline const QString topicLabel = u"Тақырып"_s;
// Tells the reader that a job can be sent without the preset topics, so a topic must stay
// optional.
inline const QString noTopics = u"Preset topics жүктелмесе де қолмен нұсқау беріп жіберуге болады."_s;
inline const QString manualLabel = u"Немесе қолмен жазыңыз"_s;
inline const QString manualHint = u"Мысалы: Абай жолы, Мұхтар Әуезов немесе еркін сұраныс..."_s;
inline const QString instructionsLabel = u"AI-ға қосымша нұсқау"_s;
inline const QString instructionsHint = u"Терминдерді сақта, тарау аттарын қазақшала, tone-ды жұмсақ ұста..."_s;
inline const QString send = u"Аударуға жіберу"_s;
inline const QString sending = u"Жіберілуде..."_s;
inline const QString refreshList = u"Тізімді жаңарту"_s;
inline const QString clear = u"Тазалау"_s;
inline const QString runningTitle = u"Аударылып жатқан кітаптар"_s;
// Promises that the queue refreshes by itself, which is true only while something keeps updating
// the list.
inline const QString runningSubtitleActive = u"Queue автоматты түрде жаңарып тұрады."_s;
inline const QString runningSubtitleIdle = u"Қазір белсенді job жоқ."_s;
inline const QString runningEmpty = u"Қазір аударылып жатқан кітап көрінбейді."_s;
inline const QString finishedTitle = u"Аударылып болғандар"_s;
inline const QString finishedSubtitle = u"AI аяқтаған кітаптар осы жерде көрінеді."_s;
inline const QString finishedEmpty = u"Әзірге аяқталған кітап жоқ."_s;
inline const QString chosenCaption = u"Таңдалған кітап"_s;
inline const QString unknownTitle = u"Атауы белгісіз"_s;
inline const QString topicPrefix = u"Тақырып: "_s;
inline const QString jobPrefix = u"Job: "_s;
inline const QString updatedPrefix = u"Жаңарды: "_s;
inline const QString statusQueued = u"Кезекте"_s;
inline const QString statusPending = u"Күтілуде"_s;
inline const QString statusRunning = u"Аударылуда"_s;
inline const QString statusDone = u"Дайын"_s;

} // namespace AiBookTexts
