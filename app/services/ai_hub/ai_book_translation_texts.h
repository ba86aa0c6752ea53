#pragma once

#include <QString>

// The book translation client's texts: its failures and the short notes of its endpoint walks.
namespace AiBookTranslationTexts {

using namespace Qt::StringLiterals;

inline const QString nothingChosen = u"Алдымен кітапты таңдаңыз не қолмен жазыңыз"_s;
inline const QString startFailed = u"Кітап аудармасын бастау сәтсіз"_s;
inline const QString startFailedPrefix = u"Кітап аудармасын бастау сәтсіз: "_s;
// %1: the status.
inline const QString forbidden = u"Бұл әрекетке рұқсат жоқ (%1)"_s;
inline const QString timedOut = u"Жауап уақытында келмеді"_s;
inline const QString unreachable = u"Серверге қосылу мүмкін болмады"_s;
inline const QString unreadable = u"Жауап JSON ретінде оқылмады"_s;
inline const QString badEncoding = u"Жауап UTF-8 емес"_s;

// Notes: a path and how its attempt ended.
inline const QString emptyAnswer = u"бос жауап"_s;
inline const QString notJson = u"JSON емес"_s;
inline const QString jobParseFailed = u"job parse сәтсіз"_s;

} // namespace AiBookTranslationTexts
