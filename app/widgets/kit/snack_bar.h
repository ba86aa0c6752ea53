#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

// A button on a snack bar; pressing it runs the callback and closes the bar.
struct SnackBarAction {
    QString label;
    std::function<void()> onPressed;
};

// What a snack bar shows and how long.
struct SnackBarContent {
    enum class Icon { ErrorOutline, InfoOutline, CheckCircle };

    QString message;
    Icon icon = Icon::InfoOutline;
    QColor background;
    // None: it stays until its action is used or it is dismissed.
    std::optional<std::chrono::milliseconds> duration;
    std::optional<SnackBarAction> action {};
};

// One floating message: a rounded bar with a white icon, a gap of 12 and the message filling the rest.
class SnackBar : public QWidget {
    Q_OBJECT

public:
    explicit SnackBar(SnackBarContent content, QWidget *parent = nullptr);

    const SnackBarContent &content() const { return m_content; }
    // The text as shown: in the Zaze script while the settings above ask for it.
    QString shownText() const;
    // Runs the action and asks to be closed.
    void triggerAction();

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QRectF actionRect() const;

    SnackBarContent m_content;
};
