#pragma once

#include <QPointF>
#include <QSizeF>
#include <optional>

class QPainter;

// What the orb's glass face shows: the theme, the engine's state at a glance, the model download's fraction
// (none unless it downloads) and the spinner's turn, 0 to 1.
struct ReadAloudCrystalLook {
    bool isDark = false;
    bool isPlaying = false;
    bool isBusy = false;
    std::optional<double> progress;
    double spin = 0.0;

    bool operator==(const ReadAloudCrystalLook &) const = default;
};

// Paints the read-aloud orb's glass face (highlights, rim, gloss arc) in the circle that fills the given size and,
// on top of it, the download ring while the model downloads or the spinner arc while the engine is busy.
class ReadAloudCrystalPainter {
public:
    static constexpr double kSpinnerSweepTurns = 0.55; // 1.1π
    static constexpr double kMinimumRingFraction = 0.05;

    explicit ReadAloudCrystalPainter(ReadAloudCrystalLook look)
        : m_look(look)
    {
    }

    void paint(QPainter &painter, QSizeF size) const;
    bool shouldRepaint(const ReadAloudCrystalPainter &old) const { return !(old.m_look == m_look); }
    const ReadAloudCrystalLook &look() const { return m_look; }

    // The part of the ring drawn for a download fraction: never less than 5 %, so a starting download shows.
    static double ringFraction(double progress);
    // Where the spinner arc starts, in radians clockwise from the positive x axis: a quarter turn before the top
    // at spin 0, once round per spin.
    static double spinnerStart(double spin);
    // Whether the spinner arc is drawn: only while busy and no download ring is shown.
    bool drawsSpinner() const { return m_look.isBusy && !m_look.progress; }
    bool drawsRing() const { return m_look.progress.has_value(); }

private:
    void paintFace(QPainter &painter, QPointF centre, double radius) const;
    void paintRing(QPainter &painter, QPointF centre, double radius) const;
    void paintSpinner(QPainter &painter, QPointF centre, double radius) const;

    ReadAloudCrystalLook m_look;
};
