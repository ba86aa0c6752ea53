#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// Messages of the server's script conversion.
namespace ScriptConversionTexts {
inline const QString authorizationRequired = u"Authorization required"_s;
inline const QString noResult = u"Сәйкестендіру сервисі result қайтармады"_s;
inline const QString unclearAnswer = u"Сәйкестендіру сервисі түсініксіз жауап қайтарды"_s;
// Followed by the status code and ")".
inline const QString failedPrefix = u"Сәйкестендіру сәтсіз аяқталды ("_s;
} // namespace ScriptConversionTexts
