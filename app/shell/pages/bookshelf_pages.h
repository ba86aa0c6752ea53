#pragma once

#include "app/controllers/navigation/destinations.h"

class AppServices;
class BookshelfScreen;
class Clock;

// The bookshelf, made from the owner: its backend over the owner's services, and the author circles above its
// cards, which follow the shelf's category and books.
namespace bookshelfPages {

BookshelfScreen *makeBookshelf(AppServices &owner, Clock &clock, BookshelfOpening opening);

} // namespace bookshelfPages
