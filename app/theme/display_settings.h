#pragma once

#include <QObject>

class QWidget;

// What the widgets read of the reading and display preferences. The settings controller implements it; a
// widget finds the instance provided on one of its ancestors and listens to `changed` when it must follow it.
class DisplaySettings : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual bool isDarkMode() const = 0;
    virtual bool useZaze() const = 0;
    virtual bool isLoaded() const = 0;
    // The root bar's tab sound; on unless the settings say otherwise.
    virtual bool navigationSoundEnabled() const { return true; }

    // Makes `settings` visible to `root` and everything inside it.
    static void provide(QWidget *root, DisplaySettings *settings);
    // The settings provided on `widget` or its nearest ancestor that has some, else within the top three levels
    // under its window (an overlay over the whole window sits beside the root that provides them), or none.
    static DisplaySettings *find(const QWidget *widget);

signals:
    void changed();
};
