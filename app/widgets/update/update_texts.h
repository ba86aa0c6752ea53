#pragma once

#include <QString>

// What the update card says.
namespace UpdateTexts {

using namespace Qt::StringLiterals;

inline const QString title = u"Жаңа нұсқа"_s;
// Follows the version: "2.4.1 нұсқасы шықты".
inline const QString versionReleased = u" нұсқасы шықты"_s;
inline const QString later = u"Кейін"_s;
inline const QString updateNow = u"Қазір жаңарту"_s;
inline const QString close = u"Жабу"_s;

// Section names of the release notes as the card shows them; other names are shown unchanged.
inline const QString added = u"Қосылды"_s;
inline const QString fixed = u"Түзетілді"_s;
inline const QString changed = u"Өзгертілді"_s;
inline const QString security = u"Қауіпсіздік"_s;

} // namespace UpdateTexts
