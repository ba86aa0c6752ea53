#pragma once

class QWidget;

// The support screens and the profile's support panel of the gallery, drawn from fixture data without any
// service.
namespace gallerySupport {

enum class Chat { UserMessages, AdminMessages, ErrorLine, SignIn, LoadFailure };
enum class Inbox { Threads, Empty, AccountChanged };
enum class Panel { User, AdminWithBadge };

// Made on the picture's page, so that they find its settings from the start.
QWidget *chat(Chat state, QWidget *page);
QWidget *inbox(Inbox state, QWidget *page);
QWidget *panel(Panel state, QWidget *page);

} // namespace gallerySupport
