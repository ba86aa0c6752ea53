#pragma once

#include <QString>

// The chat attachments' failure texts.
namespace AiChatAttachmentTexts {

using namespace Qt::StringLiterals;

inline const QString notMedia = u"Аудио немесе видео файлын таңдаңыз."_s;
inline const QString fileNotOpened = u"Файл ашылмады. Оны телефонға жүктеп, қайта таңдаңыз."_s;
inline const QString emptyFile = u"Таңдалған файл бос."_s;

} // namespace AiChatAttachmentTexts
