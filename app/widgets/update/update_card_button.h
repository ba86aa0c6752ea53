#pragma once

#include <QAbstractButton>

class ZazeText;

// A button of the update card: the grey text button, the blue raised button, or the close cross of the header.
class UpdateCardButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Kind { Text, Raised, Close };

    // The close cross has no label; the text names it for assistive tools.
    UpdateCardButton(Kind kind, const QString &text, QWidget *parent = nullptr);

    Kind kind() const { return m_kind; }
    // The label as shown, in the page's script; null for the close cross.
    ZazeText *label() const { return m_label; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
    ZazeText *m_label = nullptr;
};
