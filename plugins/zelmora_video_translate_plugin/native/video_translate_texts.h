/*
 * Gives the plug-in one error code and its user-facing Kazakh messages as compile-time constants,
 * which callers can pass around as plain pointers because they live as long as the program.
 */
#pragma once

// The plug-in's answers to its callers.
namespace videoTranslateTexts {

// Goes with argument errors and failed operations alike, so a caller can tell these apart by the
// message alone.
inline constexpr const char *kErrorCode = "VIDEODUB";
inline constexpr const char *invalidArguments = "Дұрыс емес параметрлер";
inline constexpr const char *durationUnknown = "Видео ұзақтығын анықтау мүмкін болмады";
inline constexpr const char *exportFailed = "Экспорт сәтсіз";
inline constexpr const char *invalidTrimDuration = "Қысқарту ұзақтығы дұрыс емес";
inline constexpr const char *trimFailed = "Видео қысқарту сәтсіз";
inline constexpr const char *noVideoTrack = "Видео трек жоқ";
inline constexpr const char *composeFailed = "Біріктіру экспорты сәтсіз";
inline constexpr const char *noAudioTrack = "Видеода дыбыс жолы жоқ.";
inline constexpr const char *audioUnreadable = "Видеоның дыбысын оқу мүмкін болмады.";
inline constexpr const char *audioEncoderMissing = "Аудио кодтағыш қолжетімсіз.";
inline constexpr const char *compressionNotStarted = "Аудионы сығымдау басталмады.";

} // namespace videoTranslateTexts
