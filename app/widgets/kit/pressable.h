#pragma once

#include <QWidget>
#include <functional>

// A row, column or card that runs its action when released over it; without an action it takes no
// presses and shows no hand cursor.
class Pressable : public QWidget {
    Q_OBJECT
public:
    explicit Pressable(std::function<void()> onPressed = {}, QWidget *parent = nullptr);

    bool isPressable() const { return bool(m_onPressed); }
    void press();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onPressed;
};
