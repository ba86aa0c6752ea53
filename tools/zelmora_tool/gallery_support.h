#pragma once

class QWidget;

// The support screens and the profile's support panel of the gallery, drawn from fixture data without any
// service.
namespace gallerySupport {

enum class Chat { UserMessages, AdminMessages, ErrorLine, SignIn, LoadFailure };
enum class Inbox { Threads, Empty, AccountChanged };
enum class Panel { User, AdminWithBadge };

// A parent with the picture's settings is given before their texts are shown.
QWidget *chat(Chat state);
QWidget *inbox(Inbox state);
QWidget *panel(Panel state);

} // namespace gallerySupport
