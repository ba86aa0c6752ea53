#pragma once

#include <QColor>
#include <QFrame>
#include <functional>

class QPlainTextEdit;

// The inline editor that stands in a segment's place while an editor changes its text: a pale amber box with a
// field at least two lines high that grows with its text, "Болдырмау" and "Сақтау" under it.
class BookInlineSegmentEditor : public QFrame {
    Q_OBJECT

public:
    struct Look {
        double fontSize = 18;
        double lineHeight = 1.6;
        QColor text = Qt::black;
        bool rightToLeft = false;
    };

    struct Events {
        std::function<void(QString)> textChanged;
        std::function<void()> cancel;
        std::function<void()> save;
    };

    BookInlineSegmentEditor(const QString &text, Look look, Events events, QWidget *parent = nullptr);

    QPlainTextEdit *field() const { return m_field; }
    void focusField();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitHeight();

    QPlainTextEdit *m_field;
    Look m_look;
};
