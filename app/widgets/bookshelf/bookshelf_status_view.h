#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

// What the shelf's list area shows while it has no cards: a spinner, the slow-network view or the empty view,
// with the manual report button where the shelf offers it.
struct BookshelfStatusInputs {
    enum class Mode { Spinner, SlowNetwork, Empty };
    Mode mode = Mode::Spinner;
    // The empty view's message.
    QString message;
    // The report's source; none: no report button.
    std::optional<QString> reportSource;
    bool reporting = false;
    std::function<void()> reload;
    std::function<void(QString source)> report;
};

class BookshelfStatusView : public QWidget {
    Q_OBJECT

public:
    explicit BookshelfStatusView(BookshelfStatusInputs inputs, QWidget *parent = nullptr);
};
