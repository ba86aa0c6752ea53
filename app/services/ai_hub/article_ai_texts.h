#pragma once

#include <QString>

// The article-generation jobs' failure texts.
namespace ArticleAiTexts {

using namespace Qt::StringLiterals;

// %1: the HTTP status.
inline const QString startForbidden = u"AI мақала жаздыруға рұқсат жоқ (%1)"_s;
inline const QString startFailedPrefix = u"AI жаздыру сәтсіз: "_s;
inline const QString endpointMissing = u"AI генерация endpoint табылмады"_s;
inline const QString statusForbidden = u"AI job күйін оқу рұқсаты жоқ (%1)"_s;
inline const QString statusFailedPrefix = u"AI күйін оқу сәтсіз: "_s;

} // namespace ArticleAiTexts
