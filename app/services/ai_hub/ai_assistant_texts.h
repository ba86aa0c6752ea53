/*
 * Holds the Kazakh texts with which the assistant service and its error reader report failures, as
 * inline constants shared by the sources that include them. failedStatus needs its number filled
 * in, and the labels are joined with unclearSuffix before they are shown.
 */
#pragma once

#include <QString>

// The AI assistant client's failure texts.
namespace AiAssistantTexts {

using namespace Qt::StringLiterals;

inline const QString emptyReply = u"AI сервисі бос жауап қайтарды"_s;
inline const QString jobNotFound = u"AI міндеті табылмады"_s;
inline const QString timedOut = u"AI сервисінен жауап кешікті. Мәтінді қысқартып немесе сәлден кейін қайта көріңіз."_s;
inline const QString unreachable = u"AI сервисіне қосылу мүмкін болмады. Интернетті тексеріңіз."_s;
inline const QString htmlReply = u"AI сервисі уақытша қолжетімсіз. Сәлден кейін қайта көріңіз."_s;
inline const QString unclearReply = u"AI сервисі түсініксіз жауап қайтарды"_s;
// Starts with a space because it is appended straight to a label, as in "AI аударма міндеті
// түсініксіз жауап қайтарды".
inline const QString unclearSuffix = u" түсініксіз жауап қайтарды"_s;
inline const QString articleJobLabel = u"AI мақала міндеті"_s;
inline const QString translationJobLabel = u"AI аударма міндеті"_s;
// %1: the HTTP status.
inline const QString failedStatus = u"AI сервисі сәтсіз аяқталды (%1)"_s;
inline const QString unavailable = u"AI сервисі уақытша қолжетімсіз."_s;
// For a failed answer whose status has no sentence of its own; htmlReply covers a page sent with a
// success status.
inline const QString htmlErrorPage = u"AI сервисі HTML қате бетін қайтарды. Сәлден кейін қайта көріңіз."_s;
inline const QString articleJobNotStarted = u"AI мақала міндеті уақытша басталмады. Сәлден кейін қайта көріңіз."_s;
inline const QString jobNotStarted = u"AI міндеті уақытша басталмады. Сәлден кейін қайта көріңіз."_s;

} // namespace AiAssistantTexts
