#pragma once

#include <QString>

// The Kazakh texts of the dubbing client, its tools and its entry tile.
namespace VideoDubTexts {

inline const QString authRequired = QStringLiteral("Авторизация қажет");
inline const QString serverNotUpdated
    = QStringLiteral("Видео аудару сервері әлі жаңартылмаған. Сервер жаңартылғаннан кейін қайта көріңіз.");
inline const QString jobStartFailed = QStringLiteral("Видео тапсырмасын бастау мүмкін болмады");
// Followed by the status code and ")".
inline const QString requestFailedPrefix = QStringLiteral("Сұраныс сәтсіз (");
inline const QString uploadFailedPrefix = QStringLiteral("Жүктеу сәтсіз (");

inline const QString processingFailed = QStringLiteral("Видео өңдеу сәтсіз. Сәлден кейін қайта көріңіз.");
inline const QString apiKeyInvalid
    = QStringLiteral("Видео аудару серверінің API кілті жарамсыз. Әкімшіге хабарласыңыз.");
inline const QString modelUnavailable
    = QStringLiteral("Видео аударуға қажетті AI моделі серверде қолжетімсіз. Әкімшіге хабарласыңыз.");
inline const QString quotaExhausted = QStringLiteral("Видео аудару лимиті уақытша бітті. Кейінірек қайталап көріңіз.");

inline const QString toolsReady = QStringLiteral("Құралдар дайын");
inline const QString systemFfmpegUsed = QStringLiteral("Жүйелік ffmpeg қолданылды");
inline const QString toolNotFound = QStringLiteral("Видео өңдеу құралы табылмады. Қолданбаны жаңартып, қайта көріңіз.");
inline const QString toolNotReady = QStringLiteral("Видео өңдеу құралы дайын емес. Қайта көріңіз.");
inline const QString videoProcessingFailed = QStringLiteral("Видео файлын өңдеу сәтсіз.");
inline const QString audioExtractFailed = QStringLiteral("Аудио бөлу сәтсіз");
inline const QString remuxFailed = QStringLiteral("Біріктіру сәтсіз");

inline const QString segmentAudioInvalid = QStringLiteral("TTS сегментінің аудио параметрлері жарамсыз");
inline const QString dubAudioNotReady = QStringLiteral("TTS аудиосы дайын емес");
inline const QString sampleRatesDiffer = QStringLiteral("TTS sample rate мәндері сәйкес емес");
inline const QString pcmWorkspaceMissing = QStringLiteral("PCM workspace жоқ");

inline const QString entryTitle = QStringLiteral("Видео-кескін аудару");
inline const QString entrySubtitle = QStringLiteral("Видеоны қазақша дубляждау · timeline аударма");
inline const QString moduleOpenFailed = QStringLiteral("Видео модулін ашу сәтсіз");

} // namespace VideoDubTexts
