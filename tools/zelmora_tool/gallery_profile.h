#pragma once

#include <QtGlobal>
#include <optional>

class QWidget;

// The profile tab of the gallery, drawn from fixture data without any service.
namespace galleryProfile {

enum class State { Guest, SignedIn, SignedInWithUpdate, StatsLoading, Administrator };
enum class Header { Guest, ReaderWithUpdate, Administrator };
enum class Media { NothingYet, NothingUnfinished, Continuing };
enum class AiJob { Running, Failed };

// The profile page in the state, loaded and laid out; a parent with the picture's settings is given before its
// texts are shown.
QWidget *page(State state);
// The liked-articles and saved-items sheets' panels with fixture entries.
QWidget *likedSheet();
QWidget *savedSheet();
QWidget *readingSheet();

// The page's cards on their own.
QWidget *headerCard(Header kind);
QWidget *mediaCard(Media kind);
QWidget *activityCard(bool withPercentile);
QWidget *aiCard(AiJob kind);
QWidget *quotaCard(std::optional<qint64> limit, std::optional<qint64> remaining);

} // namespace galleryProfile
