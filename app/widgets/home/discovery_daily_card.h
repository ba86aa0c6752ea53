#pragma once

#include "app/models/books/book_model.h"
#include "app/widgets/kit/discovery_glass.h"

#include <QDateTime>
#include <functional>
#include <optional>

class Clock;

// The day's pick: "Бүгінгі ұсынылым · d.m" with the AI label when the day's copy has a reason for this very book,
// the cover, title, author, the reason (or the fixed sentence) and "Оқу", on a green-tinted glass card.
class DiscoveryDailyCard : public DiscoveryGlass {
public:
    DiscoveryDailyCard(Clock &clock, BookModel book, const QDateTime &selectionTime, std::optional<QString> reason,
        std::function<void()> onOpen, std::function<void(QString)> onAuthor, bool dark, QWidget *parent = nullptr);
};
