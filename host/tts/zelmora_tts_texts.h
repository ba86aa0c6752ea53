#pragma once

// User-facing messages of the speech synthesiser and its bridge, shown as they stand.
namespace ZelmoraTtsTexts {
inline constexpr char invalidPhonemes[] = "Дыбыстауға арналған фонема дерегі жарамсыз.";
inline constexpr char frontendIncomplete[] = "TTS frontend шығысы толық емес.";
inline constexpr char chunkTooLongPrefix[] = "Мәтін бөлігі тым ұзын (";
inline constexpr char chunkTooLongSuffix[] = " кадр).";
inline constexpr char flowOutputMissing[] = "TTS flow шығысы жоқ.";
inline constexpr char vocoderOutputMissing[] = "TTS вокодер шығысы жоқ.";
inline constexpr char emptyAudio[] = "Дыбыс генерациясы бос нәтиже берді.";

inline constexpr char invalidArgs[] = "Дыбыстау параметрлері толық емес.";
// Must not speak of memory: App tells memory failures from model failures by such words.
inline constexpr char modelMissing[] = "Zelmora TTS моделі табылмады.";
inline constexpr char bundleUnavailable[] = "Қолданбадағы Zelmora TTS архиві дайындалмады.";
inline constexpr char notLoaded[] = "Zelmora TTS жүктелмеді.";
inline constexpr char notPrepared[] = "Zelmora TTS моделі әлі дайындалмаған.";
inline constexpr char cancelled[] = "Дыбыстау тоқтатылды.";
} // namespace ZelmoraTtsTexts
