#pragma once

#include <QString>

// The article-generation jobs' failure texts.
namespace ArticleAiTexts {

using namespace Qt::StringLiterals;

// %1: the HTTP status.
inline const QString startForbidden = u"AI мақала жаздыруға рұқсат жоқ (%1)"_s;
inline const QString startFailedPrefix = u"AI жаздыру сәтсіз: "_s;
inline const QString statusForbidden = u"AI job күйін оқу рұқсаты жоқ (%1)"_s;
inline const QString statusFailedPrefix = u"AI күйін оқу сәтсіз: "_s;
// Note tails.
inline const QString emptyJson = u": JSON бос/түсініксіз"_s;
inline const QString noStatusFields = u": JSON бос/күй өрістері жоқ"_s;
// %1: the content type.
inline const QString notJson = u": JSON емес жауап (%1)"_s;
inline const QString runFailed = u"сәтсіз"_s;
inline const QString emptyItems = u": items бос"_s;
// %1: the job identifier.
inline const QString jobMissing = u": job табылмады (%1)"_s;

} // namespace ArticleAiTexts
