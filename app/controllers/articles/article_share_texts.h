/*
 * Kazakh wording shown to the user, kept as inline constants so that all files including the
 * header share one object per string. Some entries are whole messages; others are fragments whose
 * leading or trailing spaces let them join a number, a folder or an error text without extra
 * separators.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// What the article reader's action bar, share sheet and exports say.
namespace ArticleShareTexts {

inline const QString like = u"Ұнату"_s;
inline const QString save = u"Сақтау"_s;
inline const QString share = u"Бөлісу"_s;
inline const QString copyLink = u"Сілтемені көшіру"_s;
inline const QString saveAsPicture = u"Сурет етіп сақтау"_s;
inline const QString exportPdf = u"PDF етіп шығару"_s;
inline const QString linkCopied = u"Сілтеме алмасу буферіне көшірілді!"_s;
inline const QString linkCopyFailed = u"Сілтемені көшіру сәтсіз аяқталды"_s;

// The trailing space belongs to the prefix, so a comparison with it matches the colon and the
// space as well.
inline const QString exceptionPrefix = u"Exception: "_s;
inline const QString pageUnreadable = u"Бет мазмұны оқылмады"_s;
inline const QString pdfErrorPrefix = u"PDF сақтау қатесі: "_s;
inline const QString noArticleToSave = u"Сақтауға мақала табылмады"_s;
inline const QString galleryDenied = u"Галереяға сақтауға рұқсат берілмеді"_s;
inline const QString contentNotReady = u"Мақала мазмұны дайын емес"_s;
inline const QString captureAreaMissing = u"Скриншот аймағы табылмады"_s;
inline const QString screenSizeUnreadable = u"Экран өлшемін оқу мүмкін болмады"_s;
inline const QString screenshotFailed = u"Скриншот алу сәтсіз"_s;
inline const QString downloadsFolder = u"Downloads қалтасына"_s;
inline const QString saveFailed = u" сақтау сәтсіз"_s;
inline const QString screenshotSaved = u"Мақаланың толық скриншоты Downloads қалтасына сақталды"_s;
// The fragments fit together by their own spaces: this lead, "3", the middle part, downloadsFolder
// and savedTail give one sentence for three parts.
inline const QString screenshotPartsLead = u"Мақаланың толық скриншоты "_s;
inline const QString screenshotPartsMiddle = u" бөлік болып "_s;
inline const QString savedTail = u" сақталды"_s;
inline const QString saveErrorPrefix = u"Сақтау қатесі: "_s;
// The PDF's name when the title leaves nothing; Latin, as every character of the name is.
inline const QString pdfFallbackName = u"Maqala"_s;

} // namespace ArticleShareTexts
