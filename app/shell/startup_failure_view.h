#pragma once

#include <QWidget>

class ZazeText;

// Fills the window when start-up stopped before the root could be mounted: says so, and why, instead of leaving
// an empty window. The reason passes through the diagnostic sanitiser first.
class StartupFailureView : public QWidget {
    Q_OBJECT
public:
    explicit StartupFailureView(const QString &reason, QWidget *parent = nullptr);

    ZazeText *headline() const { return m_headline; }
    ZazeText *reason() const { return m_reason; }

private:
    ZazeText *m_headline;
    ZazeText *m_reason;
};
