#pragma once

#include <QString>

// Texts of the book file downloads. The failure texts stay as the back end's other clients spell them (logs and
// callers compare them); readerFacingFailure gives their Kazakh form for a screen.
namespace DownloadTexts {

using namespace Qt::Literals::StringLiterals;

inline const QString allAttemptsFailed = u"所有下载尝试都失败"_s;
inline const QString emptyTimelineCreated = u"创建了空时间轴文件"_s;
// Followed by the failure's text.
inline const QString downloadErrorPrefix = u"下载出错: "_s;
inline const QString storageUnavailable = u"Құрылғы storage рұқсаты шектеулі"_s;
// The one paragraph of the document that stands in for content the server does not have yet; the reader shows it.
inline const QString placeholderText = u"Бұл кітаптың мазмұны әзірленуде, кейінірек қайта көріңіз."_s;

// Failures of one picture download.
inline const QString imageTooSmallPrefix = u"Downloaded file too small: "_s;
inline const QString imageNotAnImagePrefix = u"Response is not an image type: "_s;
inline const QString imageInvalid = u"Downloaded file is invalid or corrupted"_s;
inline const QString imageNoCandidates = u"No image URL candidates"_s;

} // namespace DownloadTexts
