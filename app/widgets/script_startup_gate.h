#pragma once

#include <QWidget>

// Sets the text direction for everything below it. Until the script settings exist it shows its child at once,
// left to right.
class ScriptStartupGate : public QWidget {
    Q_OBJECT
public:
    explicit ScriptStartupGate(QWidget *child, QWidget *parent = nullptr);
};
