#pragma once

#include <QString>

// User texts about books shared across features.
namespace BookTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString invalidBookId = u"Кітап идентификаторы жарамсыз."_s;
inline const QString secureConnectionRequired = u"Кітап сервисі үшін қауіпсіз HTTPS байланысы қажет."_s;

} // namespace BookTexts
