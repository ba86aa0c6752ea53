#pragma once

#include "app/models/books/book_model.h"

class AppServices;
class BookDownloadingAnimationScreen;
class Clock;

// The book download page, made from the owner: its backend over the owner's book and user services, and the
// sign-in page through the window's destinations.
namespace bookPages {

BookDownloadingAnimationScreen *makeBookDownload(AppServices &owner, Clock &clock, BookModel book);

} // namespace bookPages
