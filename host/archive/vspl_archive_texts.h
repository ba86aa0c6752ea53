/*
 * Keeps the Kazakh messages of the two archive readers in parallel sets with equal names, from
 * which each reader fills its own VsplContainerTexts. The container picks a message by field and
 * so needs no knowledge of the archive's kind. The runtime texts also steer control, because
 * printVsplArchiveInfo compares caught messages with them.
 */
#pragma once

// Messages of the two archive readers. A text ending in "(errno=" is followed by the error number and ").";
// one ending in ": " by the entry name.
namespace VospelArchiveTexts {
inline constexpr char integrity[] = "Модель файлының бүтіндігі расталмады.";
inline constexpr char open[] = "Модель файлын ашу мүмкін болмады.";
inline constexpr char format[] = "Модель форматы қолдау көрсетілмейді.";
inline constexpr char version[] = "Модель нұсқасы үйлеспейді.";
// Must differ from the other texts of this set, or printVsplArchiveInfo would take another failure
// for a foreign archive.
inline constexpr char runtime[] = "Бұл модель Vospel ASR орындау модулімен үйлеспейді.";
inline constexpr char size[] = "Модель дерегінің көлемі жарамсыз.";
// Given both for a range that passes the end of the file and for a read that ends early.
inline constexpr char incomplete[] = "Модель дерегі толық емес.";
// withErrno adds the rest: error 5 ends the message with "(errno=5).".
inline constexpr char read[] = "Модель файлын оқу қатесі (errno=";
inline constexpr char notFound[] = "Модель файлы табылмады.";
inline constexpr char digest[] = "Модель хэшін тексеру қатесі (errno=";
inline constexpr char entryMissing[] = "Модель ішіндегі компонент табылмады: ";
inline constexpr char entryDigest[] = "Модель компонентінің хэші сәйкес емес: ";
} // namespace VospelArchiveTexts

namespace ZelmoraTtsArchiveTexts {
inline constexpr char integrity[] = "Zelmora TTS модель файлының бүтіндігі расталмады.";
inline constexpr char open[] = "TTS модель файлын ашу мүмкін болмады.";
inline constexpr char format[] = "TTS модель форматы қолдау көрсетілмейді.";
inline constexpr char version[] = "TTS модель нұсқасы үйлеспейді.";
// When the synthesis reader gives this too, printVsplArchiveInfo reports the recognition reader's
// refusal instead.
inline constexpr char runtime[] = "Бұл модель Zelmora TTS орындау модулімен үйлеспейді.";
inline constexpr char size[] = "TTS модель дерегінің көлемі жарамсыз.";
inline constexpr char incomplete[] = "TTS модель дерегі толық емес.";
inline constexpr char read[] = "TTS модель файлын оқу қатесі (errno=";
inline constexpr char notFound[] = "TTS модель файлы табылмады.";
inline constexpr char digest[] = "TTS модель хэшін тексеру қатесі (errno=";
inline constexpr char entryMissing[] = "TTS модель компоненті табылмады: ";
inline constexpr char entryDigest[] = "TTS модель компонентінің хэші сәйкес емес: ";
} // namespace ZelmoraTtsArchiveTexts
