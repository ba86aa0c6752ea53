#pragma once

#include "app/controllers/reader/reader_page_dock_model.h"
#include "app/widgets/kit/discovery_glass.h"

#include <functional>

class QSlider;
class QToolButton;
class ZazeText;

// The glass dock of page mode: the previous and next arrows around a page slider with "Бет N / M  ·  P%" under
// it. Dragging the slider only reports the page under it; releasing it reports where it stopped.
class ReaderPageDock : public DiscoveryGlass {
public:
    static constexpr int kMaxWidth = 500;

    struct Actions {
        std::function<void()> previous;
        std::function<void()> next;
        std::function<void(double value)> moved;
        std::function<void(double value)> released;
    };

    explicit ReaderPageDock(Actions actions, QWidget *parent = nullptr);

    void setModel(const ReaderPageDockModel &model);
    const ReaderPageDockModel &model() const { return m_model; }
    // Icons and tooltips again, after a change of script or dark mode.
    void refresh();

    QToolButton *previousButton() const { return m_previous; }
    QToolButton *nextButton() const { return m_next; }
    QSlider *slider() const { return m_slider; }
    ZazeText *label() const { return m_label; }

private:
    QToolButton *makeButton(const QString &name, std::function<void()> action);

    Actions m_actions;
    ReaderPageDockModel m_model;
    QToolButton *m_previous;
    QToolButton *m_next;
    QSlider *m_slider;
    ZazeText *m_label;
};
