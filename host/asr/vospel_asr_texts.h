/*
 * Inline constexpr arrays hold the Kazakh failure texts, so the sources that include them share
 * one definition of each message and throw it inside a VospelError.
 */
#pragma once

// Messages of the recogniser's own failures, shown to the user as they stand.
namespace VospelAsrTexts {
inline constexpr char cancelled[] = "Тану тоқтатылды.";
inline constexpr char cancelledBetweenWindows[] = "Тану тоқтатылды. Аудио жазбалар сақталды.";
inline constexpr char lowMemory[] = "Тануға бос жедел жады жетпеді. Біраздан кейін қайта көріңіз.";
inline constexpr char noAudioTrack[] = "Файлда дыбыс жолы табылмады.";
inline constexpr char readerNotStarted[] = "Аудио оқу құрылғысы іске қосылмады.";
inline constexpr char unreadableAudio[] = "Аудио файл оқылмады.";
inline constexpr char encoderWithoutOutput[] = "PEL энкодері нәтиже бермеді.";
inline constexpr char bridgeReaderWithoutOutput[] = "VOS оқырманы нәтиже бермеді.";
inline constexpr char badWindowSamples[] = "Модель параметрлері жарамсыз: windowSamples.";
inline constexpr char badDurations[] = "Модель параметрлері жарамсыз: tdtDurations.";
// Also thrown by the transducer decoder for a negative blank id or an empty duration list, before
// either network has run.
inline constexpr char badModelOutput[] = "Модель нәтижесінің пішімі жарамсыз.";
} // namespace VospelAsrTexts
