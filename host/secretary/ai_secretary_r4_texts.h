/*
 * Fixed texts, in Kazakh apart from the model's name, for missing input, microphone permission,
 * recording state and recognition progress. Being inline constexpr arrays, they have one
 * definition however many files include the header. The names ending in Suffix are fragments meant
 * to follow other text, not whole messages.
 */
#pragma once

// Messages of the recognition and recording bridge, shown to the user as they stand.
namespace AiSecretaryR4Texts {
inline constexpr char modelMissing[] = "Сөйлеуді тану моделі табылмады.";
inline constexpr char fileMissing[] = "Аудио файл таңдалмаған.";
inline constexpr char filesMissing[] = "Аудио жазба таңдалмаған.";
inline constexpr char notRecording[] = "Дыбыс жазу басталмаған.";
inline constexpr char notPrepared[] = "Алдымен тану моделін дайындаңыз.";
inline constexpr char microphoneDenied[] = "Микрофонға рұқсат беріңіз: Баптаулар → Zelmora → Микрофон.";
inline constexpr char recordingCancelled[] = "Дыбыс жазу тоқтатылды.";
inline constexpr char memoryPressure[] = "Бос жедел жады жеткіліксіз. Басқа қолданбаларды жауып, қайта көріңіз.";
inline constexpr char batchCancelled[] = "Тану тоқтатылды. Жазбалар сақталды.";
inline constexpr char alreadyRecording[] = "Дыбыс жазылып жатыр.";
inline constexpr char recorderNotStarted[] = "Микрофоннан жазу басталмады.";
inline constexpr char recording[] = "Дыбыс жазылуда…";
inline constexpr char noPrivateFolder[] = "Уақытша қалта дайын емес.";
inline constexpr char defaultModelName[] = "Vospel ASR";
// The leading space belongs to the suffix: defaultModelName followed directly by readySuffix reads
// "Vospel ASR дайын".
inline constexpr char preparingSuffix[] = " дайындалуда…";
inline constexpr char readySuffix[] = " дайын";
inline constexpr char recognisingSuffix[] = " · дыбысты тануда…";
inline constexpr char batchFileSuffix[] = " аудио";
} // namespace AiSecretaryR4Texts
