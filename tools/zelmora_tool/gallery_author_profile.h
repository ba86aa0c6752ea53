#pragma once

#include <QString>

class QWidget;

// The author profile page of the gallery, over a fixture profile without any service.
namespace galleryAuthorProfile {

enum class State { Profile, Loading, Failure, MediaFailure };

// The page in the state; with a profile, the tab ("all", "works", "biography", "article", "essay", "memoir",
// "media") is selected.
QWidget *screen(State state, const QString &tab = QStringLiteral("all"));

} // namespace galleryAuthorProfile
