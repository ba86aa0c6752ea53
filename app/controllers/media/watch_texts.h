/*
 * Holds the Kazakh wording of the watch screens as inline constants, so all source files that
 * include it share one object per text. The layout rules pick the platform errors and hints from
 * here, and the native player's opening failure carries one of these texts.
 */
#pragma once

#include <QString>

using namespace Qt::StringLiterals;

// What the audio and video watch screens tell the user.
namespace WatchTexts {

inline const QString noLink = u"Бұл арнаның сілтемесі әлі дайын емес."_s;
inline const QString webTimeout = u"WebView player timeout"_s;
// The advice is to pick Tencent or the direct source by hand, so it only helps a viewer who can
// switch platform; the next text sends the viewer to YouTube instead.
inline const QString youtubeOverrideRestricted
    = u"YouTube бұл видеоны ішкі player-де шектеді. Tencent не direct арнаны қолмен таңдап көріңіз."_s;
inline const QString youtubePublicRestricted
    = u"YouTube бұл видеоны ішкі player-де шектеді. YouTube-тың өзінде ашып көріңіз."_s;
inline const QString youtubeRefused = u"YouTube бұл видеоны ішкі player-де ашуға рұқсат бермеді."_s;
// This text and the Tencent one point to a button below, so the layout must keep one under the
// message.
inline const QString youtubeError
    = u"YouTube бұл видеоны ішкі player-де аша алмады. Төмендегі батырмамен YouTube-тың өзінде ашып көріңіз."_s;
inline const QString tencentError
    = u"Tencent арнасы қазір ішкі player-де ашылмады. Төмендегі батырмамен платформаның өзінде ашып көріңіз."_s;
inline const QString directError = u"Ішкі player аша алмады. Төмендегі батырмамен платформаның өзінде ашып көріңіз."_s;
inline const QString tencentHint = u"Қытайдағы көрермендерге видео Tencent арнасы арқылы көрсетіледі"_s;
inline const QString youtubeHint = u"Видео YouTube сілтемесі арқылы көрсетіледі"_s;
inline const QString videoTitle = u"Видео"_s;
inline const QString audioTitle = u"Аудио"_s;
inline const QString openOnPlatform = u"Платформада ашу"_s;
inline const QString linkedArticle = u"Байланысты мақала"_s;
inline const QString readArticle = u"Мақаланы оқу"_s;
inline const QString openArticle = u"Мақаланы ашу"_s;
// The label names ten seconds; change it together with the seek step.
inline const QString back10 = u"10 секунд артқа"_s;
inline const QString forward10 = u"10 секунд алға"_s;
inline const QString play = u"Ойнату"_s;
inline const QString pause = u"Пауза"_s;
inline const QString listen = u"Тыңдау"_s;
inline const QString stop = u"Тоқтату"_s;
inline const QString deleteVideoTitle = u"Видеоны өшіру"_s;
inline const QString deleteAudioTitle = u"Аудионы өшіру"_s;
// A fragment that needs the item's name in front to read as a full question.
inline const QString deleteVideoQuestion = u"видеосын өшіреміз бе?"_s;
inline const QString deleteAudioQuestion = u"аудиосын өшіреміз бе?"_s;
inline const QString cancel = u"Бас тарту"_s;
inline const QString confirmDelete = u"Өшіру"_s;
inline const QString brand = u"Zelmora Video"_s;
// Thrown as a user error when the relay gives no address for a video.
inline const QString addressCannotBePlayed = u"Бұл медианың сілтемесін ашу мүмкін емес."_s;
inline const QString audioNotOpened = u"Аудио ашылмады. Интернет байланысын тексеріп, қайта көріңіз."_s;
inline const QString videoNotOpened = u"Видео ашылмады. Интернет байланысын тексеріп, қайта көріңіз."_s;

} // namespace WatchTexts
