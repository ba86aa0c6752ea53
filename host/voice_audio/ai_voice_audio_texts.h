/*
 * Gives the joiner's failures their Kazakh wording, kept apart from the code that throws them.
 */
#pragma once

// Messages of merging voice-note audio, shown to the user as they stand.
namespace AiVoiceAudioTexts {
inline constexpr char chooseRecordings[] = "Аудио жазбаларды таңдаңыз.";
inline constexpr char chooseOrWait[] = "Аудио жазбаларды таңдаңыз немесе ағымдағы шығарудың аяқталуын күтіңіз.";
inline constexpr char cancelled[] = "Аудионы шығару тоқтатылды. Бастапқы жазбалар сақталды.";
// Follows a file name directly, hence the leading colon: for a.m4a the message starts "a.m4a: ".
inline constexpr char noAudioTrackSuffix[] = ": дыбыс жолы табылмады.";
// Appended to the file name in the same way, so the user learns which recording stopped the join.
inline constexpr char readFailedSuffix[] = ": дыбысты оқу сәтсіз.";
inline constexpr char formatUnsupported[] = "Аудио пішімі қолдау таппады.";
inline constexpr char readNotStarted[] = "Аудионы оқу сәтсіз.";
inline constexpr char tooLarge[] = "Біріктірілген аудио тым үлкен. Жазбаларды бірнеше бөлікке шығарыңыз.";
inline constexpr char noPrivateFolder[] = "Уақытша қалта дайын емес.";
} // namespace AiVoiceAudioTexts
