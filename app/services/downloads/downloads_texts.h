#pragma once

#include <QString>

// What saving into Downloads tells the user.
namespace DownloadsTexts {

using namespace Qt::StringLiterals;

inline const QString writtenButMissing = u"Файл жазылды, бірақ табылмады: "_s;
inline const QString copiedButMissing = u"Файл көшірілді, бірақ табылмады: "_s;
inline const QString noFolder = u"Сақтайтын қалта табылмады"_s;
inline const QString videoMissing = u"Видео файлы табылмады"_s;

} // namespace DownloadsTexts
