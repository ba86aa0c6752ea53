#pragma once

#include <QSizeF>

class QPainter;

// Paints the orb's centre sign in white over a soft shadow: two rounded bars while playing, else the play
// triangle, dimmed while the engine is busy.
class ReadAloudGlyphPainter {
public:
    static constexpr double kGlyphSize = 26.4;

    ReadAloudGlyphPainter(bool isPlaying, bool isBusy)
        : m_isPlaying(isPlaying)
        , m_isBusy(isBusy)
    {
    }

    // Draws into the square of kGlyphSize at the painter's origin, scaled to the size given.
    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ReadAloudGlyphPainter &old) const
    {
        return old.m_isPlaying != m_isPlaying || old.m_isBusy != m_isBusy;
    }
    double opacity() const { return m_isBusy ? 0.82 : 0.98; }

private:
    bool m_isPlaying;
    bool m_isBusy;
};
