/*
 * Gives the Kazakh wording for starting, following and announcing an article-generation job and
 * for the call quota, as inline constants shared by the translation units that include them. Many
 * are fragments, not whole sentences: a prefix, infix or suffix carries its own spaces and
 * punctuation, so code that joins them with values must not add its own.
 */
#pragma once

#include <QString>

// The profile's AI cards' texts.
namespace ProfileAiTexts {

using namespace Qt::StringLiterals;

inline const QString cardTitle = u"AI арқылы мақала жаздыру"_s;
inline const QString countLabel = u"Мақала саны"_s;
inline const QString startButton = u"AI арқылы жаздыру"_s;
inline const QString sending = u"Жіберілуде..."_s;
inline const QString statusPrefix = u"Күйі: "_s;
inline const QString jobIdPrefix = u"Job ID: "_s;
inline const QString donePrefix = u"Орындалды: "_s;
// Joins two counts in one line: donePrefix, "3/10", this and "2" give "Орындалды: 3/10, жасалды:
// 2".
inline const QString createdInfix = u", жасалды: "_s;
inline const QString createdPrefix = u"Жасалған мақала: "_s;
inline const QString updatedPrefix = u"Жаңарды: "_s;

inline const QString statusUnknown = u"Белгісіз"_s;
inline const QString statusQueued = u"Кезекте"_s;
inline const QString statusPending = u"Күтілуде"_s;
inline const QString statusRunning = u"Жазылып жатыр"_s;
inline const QString statusDone = u"Аяқталды"_s;
inline const QString statusFailed = u"Сәтсіз"_s;
inline const QString statusCancelled = u"Тоқтатылды"_s;

inline const QString startFailed = u"AI генерациясын бастау сәтсіз"_s;
inline const QString pollFailed = u"AI job күйін оқу сәтсіз"_s;
inline const QString readyPrefix = u"AI мақала дайын: "_s;
inline const QString readyShortPrefix = u"AI: "_s;
inline const QString readyShortSuffix = u" мақала дайын"_s;
// Ends with an open bracket, so the text built with it has to supply the closing one.
inline const QString readyManyInfix = u" жаңа мақала дайын ("_s;
inline const QString summaryPrefix = u"AI генерациясы: "_s;
inline const QString finished = u"AI генерациясы аяқталды"_s;
inline const QString open = u"Ашу"_s;
inline const QString link = u"Сілтеме"_s;
inline const QString linkCopied = u"Мақала сілтемесі көшірілді"_s;

inline const QString quotaTitle = u"AI шақыру лимиті"_s;
inline const QString quotaRemainingPrefix = u"Қалған шақыру саны: "_s;
inline const QString quotaUnknown = u"Белгісіз"_s;
inline const QString quotaLimitPrefix = u"Күнделікті лимит: "_s;
inline const QString quotaUsedPrefix = u"Пайдаланылған: "_s;

} // namespace ProfileAiTexts
