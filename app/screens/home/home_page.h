#pragma once

#include <QWidget>

// The first screen. For now it shows the application's name only.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
};
