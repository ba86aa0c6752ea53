#pragma once

#include <QWidget>

// What a cover shows when it has no picture: a faint box with an open book while a source loads, a grey box with
// a closed book once every source failed.
class BookCoverPlaceholder : public QWidget {
public:
    enum class Kind { Loading, Final };

    explicit BookCoverPlaceholder(Kind kind, QWidget *parent = nullptr);
    Kind kind() const { return m_kind; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};
