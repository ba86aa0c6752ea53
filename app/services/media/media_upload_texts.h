/*
 * Keeps the wording of the media and image uploads in one place, mostly in Kazakh with a few
 * English strings, as inline constants that the including sources share as one object each. Some
 * are complete messages; those that end in a colon and a space are openings meant to have a detail
 * appended.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// Texts of the media and image uploads.
namespace MediaUploadTexts {

inline const QString authorizationRequired = u"Authorization required"_s;
inline const QString categoriesFailed = u"Категориялар жүктелмеді: "_s;
inline const QString audioWord = u"Аудио"_s;
inline const QString videoWord = u"Видео"_s;
// The leading space lets it follow audioWord or videoWord directly and the trailing one lets a
// reason follow, as in "Аудио жүктеу сәтсіз: ".
inline const QString uploadFailedInfix = u" жүктеу сәтсіз: "_s;
inline const QString imageUploadFailed = u"Upload failed: "_s;
inline const QString unreadableAnswer = u"Сервер жауабы оқылмады"_s;
inline const QString fileUnreadable = u"Файл оқылмады"_s;

inline const QString audioPreparing = u"Аудио жүктеуге дайындалып жатыр"_s;
inline const QString videoPreparing = u"Видео жүктеуге дайындалып жатыр"_s;
inline const QString audioSending = u"Аудио серверге жүктеліп жатыр"_s;
inline const QString videoSending = u"Видео серверге жүктеліп жатыр"_s;
inline const QString audioSent = u"Аудио серверге жіберілді"_s;
inline const QString videoSent = u"Видео серверге жіберілді"_s;
inline const QString audioDone = u"Аудио жүктелді"_s;
inline const QString videoDone = u"Видео жүктелді"_s;
inline const QString mediaIdEmpty = u"Media id бос"_s;
inline const QString deleteFailed = u"Медиа өшіру сәтсіз: "_s;

} // namespace MediaUploadTexts
