/*
 * Keeps the Kazakh wording of the download page in one place, as inline constants so that all
 * sources including it share one object per text.
 */
#pragma once

#include <QString>

// The download page's texts.
namespace BookDownloadTexts {

inline const QString downloading = QStringLiteral("Кітап түсірілуде...");
inline const QString preparing = QStringLiteral("Кітап дайындалуда...");
inline const QString errorOccurred = QStringLiteral("Қате пайда болды");
// Stands in when a failed result carries no message.
inline const QString downloadFailed = QStringLiteral("Кітапты түсіру сәтсіз аяқталды");
inline const QString storageRestricted = QStringLiteral("Құрылғы storage рұқсаты шектеулі");
// The exception's message is appended directly, so the trailing space is needed.
inline const QString downloadErrorPrefix = QStringLiteral("Кітапты түсіру кезінде қате: ");
inline const QString starting = QStringLiteral("Жүктеу басталуда…");
inline const QString calculating = QStringLiteral("Есептелуде...");
inline const QString speed = QStringLiteral("Жылдамдық");
inline const QString received = QStringLiteral("Жүктелді");
inline const QString back = QStringLiteral("Артқа");
inline const QString signInAgain = QStringLiteral("Қайта кіру");
inline const QString retry = QStringLiteral("Қайталау");
inline const QString progressLabel = QStringLiteral("Кітап жүктелуде");
// Follows a formatted size without a space, as in 1.95 MB/с.
inline const QString perSecond = QStringLiteral("/с");

} // namespace BookDownloadTexts
