#pragma once

#include <QString>

// The AI hub's texts.
namespace AiHubTexts {

using namespace Qt::StringLiterals;

inline const QString accessRefused = u"Кіруге рұқсат берілмеді. Аккаунтыңызды тексеріңіз."_s;
inline const QString capabilityFailed = u"AI лимиттерін жүктеу сәтсіз"_s;

inline const QString hintTranslate = u"Аударылатын мәтінді жазыңыз…"_s;
inline const QString hintImage = u"Қандай сурет жасап берейін?"_s;
inline const QString hintScript = u"Жазуын ауыстыратын мәтінді енгізіңіз…"_s;
inline const QString hintArticle = u"Қандай мақала жазып берейін?"_s;

inline const QString tierAdmin = u"Admin / Editor"_s;
inline const QString tierRegistered = u"Тіркелген"_s;
inline const QString tierGuest = u"Қонақ"_s;

inline const QString bannerTitle = u"AI лимиттері"_s;
inline const QString tierPill = u"Деңгей: "_s;
inline const QString textPill = u"Мәтін: "_s;
inline const QString imagePill = u"Сурет: "_s;
inline const QString unknownCount = u"—"_s;
inline const QString unlimited = u"шексіз"_s;
inline const QString textLimitPill = u"Мәтін шегі: "_s;
inline const QString imageSizePill = u"Сурет өлшемі: "_s;
inline const QString signIn = u"Кіру"_s;
inline const QString refresh = u"Жаңарту"_s;
inline const QString resetClause = u" Келесі жаңару: "_s;
inline const QString summaryNoCapability = u"Лимиттер уақытша жүктелмеді. Дегенмен сұраныс жіберіп көре аласыз."_s;
inline const QString summaryUnlimited = u"Admin/editor режимі қосулы. AI мәтін мен суретке шек жоқ."_s;
inline const QString summaryGuest = u"Қонақ режимі ашық. Кірсеңіз күндік лимит өседі."_s;
inline const QString summaryRegistered = u"Тіркелген аккаунт режимі белсенді."_s;

inline const QString articleReady = u"Мақала дайын болды"_s;
inline const QString translationReady = u"Аударма дайын болды"_s;
inline const QString imageReady = u"Сурет дайын болды"_s;
inline const QString jobsReadFailed = u"Аударма міндетін оқу сәтсіз"_s;
inline const QString articleJobFailed = u"AI мақала сәтсіз аяқталды"_s;
inline const QString translationJobFailed = u"AI аударма сәтсіз аяқталды"_s;
inline const QString imageJobFailed = u"AI сурет сәтсіз аяқталды"_s;
inline const QString imageAutoSaved = u"Жаңа сурет Downloads қалтасына автоматты сақталды"_s;
inline const QString imageAddressInvalid = u"Сурет сілтемесі жарамсыз"_s;
// Followed by the status and ")".
inline const QString imageDownloadFailed = u"Суретті жүктеу сәтсіз ("_s;
inline const QString imageEmpty = u"Сурет бос болып қайтты"_s;
inline const QString savePermissionRefused = u"Галереяға сақтауға рұқсат берілмеді"_s;
inline const QString saveFailed = u"Downloads қалтасына сақтау сәтсіз"_s;
inline const QString jobDeleted = u"Міндет өшірілді"_s;
inline const QString jobDeleteFailed = u"Міндетті өшіру сәтсіз"_s;

inline const QString articleEmpty = u"Алдымен сұраныс мәтінін жазыңыз"_s;
inline const QString translationEmpty = u"Аударылатын мәтінді енгізіңіз"_s;
// %1: the limit.
inline const QString textTooLong = u"Мәтін көлемі %1 таңбадан аспауы керек"_s;
inline const QString articleSent = u"Мақала міндетке жіберілді"_s;
inline const QString translationSent = u"Аударма міндетке жіберілді"_s;
inline const QString imageSent = u"Сурет міндетке жіберілді"_s;
inline const QString articleStartFailed = u"AI мақала жасау сәтсіз"_s;
inline const QString translationStartFailed = u"Аударма жасау сәтсіз"_s;
inline const QString imagePromptEmpty = u"Суретке арналған prompt жазыңыз"_s;
inline const QString imageStartFailed = u"AI сурет жасау сәтсіз"_s;
inline const QString scriptEmpty = u"Мәтін енгізілмеген"_s;
inline const QString scriptFailed = u"Сәйкестендіруді аяқтау сәтсіз"_s;
inline const QString tooManyImages = u"Ең көбі 6 reference сурет қосуға болады"_s;
inline const QString imagesKept = u"Ең көбі 6 reference сурет сақталады"_s;
inline const QString pickFailed = u"Суреттерді таңдауды аяқтау сәтсіз"_s;
inline const QString mediaFailed = u"Медианы қосу сәтсіз."_s;

// The attachment sheet's rows.
inline const QString attachImage = u"Галереядан сурет"_s;
inline const QString attachVideo = u"Галереядан видео"_s;
inline const QString attachAudio = u"Аудио файл"_s;
inline const QString attachVideoFile = u"Видео файл"_s;

// The tab's frame until the chat arrives.
inline const QString chatComing = u"AI чаты мен жазу өрісі жақында қосылады."_s;

} // namespace AiHubTexts
