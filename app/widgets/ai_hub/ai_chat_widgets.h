#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QPointF>
#include <QSize>
#include <QWidget>
#include <functional>

class MaterialIcon;
class ZazeText;

// The AI hub's chat look: colours and the small stateless views of the timeline and the quota banner. Every
// text goes through ZazeText.
namespace AiChatColors {
inline const QColor accent {0xFF2F654B};
inline const QColor darkText {0xFF23382E};
inline const QColor mutedText {0xFF485F52};
} // namespace AiChatColors

// The assistant's round avatar: the accent circle with a white sparkle.
class AiChatAvatar : public QWidget {
public:
    explicit AiChatAvatar(int size, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_size;
};

// A stadium-shaped choice with an icon and a label; filled with the accent while selected. Without an action it
// keeps its look and ignores taps.
class AiChatActionChip : public QAbstractButton {
    Q_OBJECT
public:
    AiChatActionChip(const QString &label, char16_t icon, std::function<void()> onTap, bool selected,
        QWidget *parent = nullptr);

    bool isSelected() const { return isChecked(); }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    // The selection is the creator's to change: a tap only reports.
    void nextCheckState() override { }

private:
    void applyColours();

    std::function<void()> m_onTap;
    MaterialIcon *m_icon;
    ZazeText *m_label;
};

// A day's label, centred in a pale pill.
class AiChatDateLabel : public QWidget {
public:
    explicit AiChatDateLabel(const QString &label, QWidget *parent = nullptr);
};

// One pill of the quota banner: an accent icon and a semi-bold label, as wide as its content.
class QuotaPill : public QWidget {
public:
    QuotaPill(char16_t icon, const QString &label, QWidget *parent = nullptr);
    const QString &label() const { return m_label; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
};
