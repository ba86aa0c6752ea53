/*
 * Holds the Kazakh texts as inline constants, so all sources that include them share one
 * definition. Whole sentences are shown as they stand; a few entries are fragments that the caller
 * completes, and their outer spaces and separators are part of the text.
 */
#pragma once

#include <QString>

// What the speech model services and the model panel say to the user.
namespace SpeechModelTexts {

using namespace Qt::StringLiterals;

// Speech recognition.
inline const QString signInToDownloadFirst = u"Сөйлеуді тану моделін жүктеу үшін алдымен аккаунтқа кіріңіз."_s;
inline const QString signInToDownload = u"Сөйлеуді тану моделін жүктеу үшін аккаунтқа кіріңіз."_s;
inline const QString noUsableModel = u"Қолдануға дайын Vospel ASR моделі орнатылмаған."_s;
inline const QString checkFailed = u"Модельді тексеру сәтсіз. Қайта көріңіз."_s;
inline const QString updateCheckFailed = u"Модель жаңартуын тексеру сәтсіз. Бұрынғы модель сақталды."_s;
inline const QString activationFailed = u"Модель жаңартуы іске қосылмады. Бұрынғы нұсқа сақталды."_s;
inline const QString incompatiblePackage
    = u"Бұл модель пакеті Vospel ASR орындау модулімен үйлеспейді. Қолданбаны жаңартып, қайта көріңіз."_s;
inline const QString needsNewerApp = u"Бұл модельге қолданбаның жаңа нұсқасы қажет."_s;
inline const QString downloadFailed = u"Модель жүктелмеді немесе файл тексеруден өтпеді. Қайта көріңіз."_s;
// A prefix: the separator and space at its end set it off from what the caller appends.
inline const QString downloadingFirstTime = u"Vospel ASR моделі алғаш рет жүктелуде · "_s;
inline const QString checkingRecognition = u"Vospel ASR моделін тексеруде…"_s;
inline const QString recognitionNotLoaded
    = u"Тану моделі жүктелмеді. Интернет байланысын және аккаунт күйін тексеріңіз."_s;
inline const QString preparationRolledBack = u"Модель дайындалмады. Алдыңғы нұсқа қалпына келтірілді."_s;
// The leading space parts it from the text the caller puts in front.
inline const QString recognitionDownloadLabelSuffix = u" моделі жүктелуде…"_s;

// Speech synthesis.
inline const QString ttsNotDownloaded = u"Zelmora TTS моделі әлі жүктелмеген."_s;
// The synthesis service sets this for a failed check only while no model is installed.
inline const QString ttsDownloadFailed = u"Zelmora TTS моделін жүктеу сәтсіз аяқталды. Қайта көріңіз."_s;
inline const QString ttsNoActiveModel = u"Серверде белсенді Zelmora TTS моделі табылмады."_s;
// The fallback when a forced check leaves neither a model nor a recorded error.
inline const QString ttsNotLoaded = u"Zelmora TTS моделі жүктелмеді. Интернет байланысын тексеріңіз."_s;
inline const QString ttsChecking = u"Zelmora TTS моделі тексерілуде…"_s;
// ModelInstallProgress appends the percentage: a progress of 0.42 ends the line in "· 42%".
inline const QString ttsDownloading = u"Zelmora TTS моделі жүктелуде · "_s;
inline const QString ttsDownloadLabel = u"Zelmora TTS моделі жүктелуде…"_s;
inline const QString ttsSignIn = u"Zelmora TTS моделін жүктеу үшін аккаунтқа кіріңіз."_s;
inline const QString ttsNotPrepared = u"Дыбыстау моделі әзірленбеді. Қайта көріңіз."_s;

} // namespace SpeechModelTexts
