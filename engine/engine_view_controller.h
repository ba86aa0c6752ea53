#pragma once

#include <QString>
#include <QWidget>

// Hosts App: owns the content widget that the host window shows and starts App's entry inside it.
class EngineViewController : public QWidget {
    Q_OBJECT
public:
    explicit EngineViewController(QWidget *parent = nullptr);

    // Loads App and runs its entry; false (with errorString) when App cannot be loaded.
    bool run();
    const QString &errorString() const { return m_errorString; }

private:
    QString m_errorString;
};
