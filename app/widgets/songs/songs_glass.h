#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QImage>
#include <QMargins>
#include <QWidget>
#include <chrono>
#include <optional>

class QBoxLayout;
class QPainter;
class QVariantAnimation;
class QLayout;
class QLabel;
class MaterialIcon;
class ZazeText;

// The songs tab's colours: sky blue marks the current song and the chosen tab, green a saved song, amber the
// offline notice.
namespace songsColors {
inline const QColor navy {0x0B, 0x12, 0x20};
inline const QColor sky {0x38, 0xBD, 0xF8};
inline const QColor green {0x22, 0xC5, 0x5E};
inline const QColor amber {0xF5, 0x9E, 0x0B};
inline const QColor ink {0x0F, 0x17, 0x2A};
QColor white(qreal opacity);
} // namespace songsColors

// What lies behind the songs tab's panels: the screen's backdrop as seen through their glass, already under the
// glass's own blur (blurring the blurred backdrop again is the same as one wider blur, so it is made once per
// backdrop, not per panel and frame). The screen that draws the backdrop gives it.
class SongsBackdropSource {
public:
    virtual ~SongsBackdropSource() = default;
    virtual const QImage &behindGlass() const = 0;
    // The widget the backdrop is drawn on, whose coordinates the image has.
    virtual QWidget *backdropWidget() = 0;
};

// The frosted panel every part of the songs tab sits on: what lies behind it blurred (sigma 24), clipped to its
// round corners, under a translucent fill and a light border.
class SongsFrostedPanel : public QWidget {
public:
    struct Look {
        qreal radius = 22;
        QMargins insets {14, 14, 14, 14};
        std::optional<QColor> tint {};
        std::optional<QColor> border {};
    };

    explicit SongsFrostedPanel(Look look, QWidget *parent = nullptr);
    SongsFrostedPanel();
    // The column the content goes into, inside the insets.
    QBoxLayout *column() const { return m_column; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Look m_look;
    QBoxLayout *m_column;
};

// A pill, chip or tile that can be pressed: a rounded box with a fill and a border around a row of content.
class SongsButton : public QAbstractButton {
public:
    explicit SongsButton(QWidget *parent = nullptr);
    QBoxLayout *row() const { return m_row; }
    void setLook(QColor fill, QColor border, qreal radius);
    // A gradient fill from the first colour to the second, left to right.
    void setGradient(QColor from, QColor to);
    struct Fill {
        QColor fill;
        std::optional<QColor> gradientEnd;
        QColor border;
    };
    Fill fill() const { return {m_fill, m_gradientEnd, m_border}; }
    // Eases from the fill it had (a tab or pill whose choice changed, drawn anew) to its own over the duration; at
    // once under the desktop's reduced motion.
    void fadeFrom(Fill from, std::chrono::milliseconds duration);
    // A label child that lets the presses through to the button.
    template<typename W>
    W *add(W *child)
    {
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        addToRow(child);
        return child;
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void addToRow(QWidget *child);

    void paintFill(QPainter &painter, const Fill &look, const QRectF &box) const;

    QBoxLayout *m_row;
    QColor m_fill;
    std::optional<QColor> m_gradientEnd;
    QColor m_border;
    qreal m_radius = 16;
    // The look being left, and how far the fade has gone (1: done).
    std::optional<Fill> m_fadingFrom;
    qreal m_fade = 1;
    QVariantAnimation *m_fadeAnimation = nullptr;
};

namespace songsUi {
// A label through the script-aware text view.
ZazeText *text(const QString &text, qreal size, int weight, QColor color, std::optional<int> maxLines = 1);
// A one-line label in the reader's script, for pills, chips and buttons (ScriptTexts::refresh shows it in the
// script of the settings above it once it is in place).
QLabel *label(const QString &text, qreal size, int weight, QColor color);
// A label whose digits are never converted (times, counts, codes).
QLabel *plain(const QString &text, qreal size, QColor color, bool bold = false);
MaterialIcon *icon(char16_t glyph, qreal size, QColor color);
// Deletes every item and widget of the layout, nested layouts included.
void clear(QLayout *layout);
// A row that scrolls sideways, holding `content`.
QWidget *sideways(QWidget *content);
} // namespace songsUi
