#pragma once

#include "app/controllers/authors/author_profile_controller.h"
#include "app/screens/authors/author_profile_screen.h"
#include "app/widgets/authors/author_circles_section.h"

class AppServices;
class Clock;
class Destinations;

// The author pages and sections, made from the owner: an author's profile, and the circles of authors the
// profile, the bookshelf and the home page show.
namespace authorPages {

// The owner's author service, book repository and user service.
AuthorProfileSources authorProfileSources(AppServices &owner);
// Circles and portraits from the owner's author service; profiles through `destinations` when given (borrowed: they
// must outlive the section), else on the section's navigator.
AuthorCirclesSectionDependencies authorCircles(AppServices &owner, Clock &clock, Destinations *destinations = nullptr);
// The reader, the article reader and the media opener through the window's destinations, the desktop browser and
// the owner's author circles.
AuthorProfileScreenDependencies authorProfileDependencies(AppServices &owner, Clock &clock);

AuthorProfileScreen *makeAuthorProfile(AppServices &owner, Clock &clock, AuthorProfileOpening opening);

} // namespace authorPages
