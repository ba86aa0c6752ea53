#pragma once

#include <QString>

// User texts about books shared across features.
namespace BookTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString invalidBookId = u"Кітап идентификаторы жарамсыз."_s;

} // namespace BookTexts
