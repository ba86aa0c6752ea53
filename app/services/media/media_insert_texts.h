/*
 * Holds the Kazakh messages and titles as shared constants, so that the same wording serves the
 * dialog and the video preparation. The using-directive gives the _s suffix to every file that
 * includes this header, so removing it can break code elsewhere.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// Texts of the media insert dialog and its video preparation.
namespace MediaInsertTexts {

// Thrown as a UserError by prepareUploadPayload() when the pick is empty or has no length.
inline const QString videoNotFound = u"Видео табылмады"_s;
inline const QString previewFailed = u"Видеоны алдын ала көру мүмкін болмады"_s;
inline const QString nothingPicked = u"Файл таңдалмады"_s;
inline const QString fileUnreadable = u"Файл оқылмады"_s;
inline const QString signInAgain = u"Жүйеге қайта кіріңіз"_s;
// Ends in a space so that the error's own text can follow directly.
inline const QString uploadErrorPrefix = u"Жүктеу қатесі: "_s;
inline const QString exceptionPrefix = u"Exception: "_s;
inline const QString imageNotUploaded = u"Сурет жүктелмеді"_s;
inline const QString newVideoTitle = u"Жаңа видео"_s;
inline const QString audioTitleMissing = u"Алдымен аудио атауын енгізіңіз"_s;
inline const QString videoTitleMissing = u"Алдымен видео атауын енгізіңіз"_s;
inline const QString thumbnailRequired = u"Ашық видео үшін thumbnail міндетті"_s;
inline const QString youtubeMissing = u"Ашық видео үшін YouTube сілтемесін енгізіңіз"_s;
inline const QString youtubeInvalid = u"YouTube сілтемесі дұрыс емес"_s;
inline const QString cropTitle = u"Суретті кесу"_s;

} // namespace MediaInsertTexts
