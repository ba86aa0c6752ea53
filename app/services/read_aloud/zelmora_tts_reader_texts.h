#pragma once

#include <QString>

// What read-aloud tells the user while it prepares and reads, and why it stopped.
namespace ZelmoraTtsReaderTexts {
inline const QString noSegments = QStringLiteral("Оқитын мәтін сегменттері табылмады.");
inline const QString noSpeaker = QStringLiteral("Қолжетімді диктор табылмады.");
inline const QString modelPreparing = QStringLiteral("Zelmora TTS моделі дайындалуда…");
inline const QString enginePreparing = QStringLiteral("Zelmora TTS дыбыстау моделі дайындалуда…");
inline const QString soundPreparing = QStringLiteral("Дыбыс дайындалуда…");
inline const QString nextChunkPreparing = QStringLiteral("Келесі дыбыс бөлігі дайындалуда…");
// The clip folder is missing, a link or someone else's: clips are not written where others could swap them.
inline const QString clipFolderUnsafe = QStringLiteral("Дыбыс файлдарының уақытша қалтасы қауіпсіз емес.");
inline const QString playbackFailed = QStringLiteral("Дыбыс ойнатылмады.");
inline const QString unknownError = QStringLiteral("Белгісіз қате.");
} // namespace ZelmoraTtsReaderTexts
