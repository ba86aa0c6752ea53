#pragma once

#include <QString>

// The chat attachments' failure texts.
namespace AiChatAttachmentTexts {

using namespace Qt::StringLiterals;

inline const QString notMedia = u"Аудио немесе видео файлын таңдаңыз."_s;
inline const QString fileNotOpened = u"Файл ашылмады. Оны телефонға жүктеп, қайта таңдаңыз."_s;
inline const QString emptyFile = u"Таңдалған файл бос."_s;
// After the picked image's name.
inline const QString imageTooLarge = u": сурет тым үлкен, ең көбі 50 МБ болуы керек"_s;
inline const QString mediaTooLarge = u"Файл тым үлкен: ең көбі 1 ГБ аудио немесе видео қосуға болады."_s;

} // namespace AiChatAttachmentTexts
