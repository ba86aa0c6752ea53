#pragma once

#include <QString>

// Texts of the content media views: the video placeholder, the picture viewer and the book card.
namespace SegmentMediaTexts {
using namespace Qt::StringLiterals;

inline const QString videoNotFound = u"Видео табылмады"_s;
inline const QString imageShowFailed = u"Суретті көрсетуде қателік"_s;
inline const QString resetZoom = u"Бастапқы өлшемге қайтару"_s;
inline const QString pinchHint = u"Шымшу арқылы өлшемін өзгертіңіз"_s;
inline const QString bookFallbackTitle = u"Кітап"_s;
inline const QString unknownAuthor = u"Автор белгісіз"_s;

} // namespace SegmentMediaTexts
