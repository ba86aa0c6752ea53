#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

// The first screen. For now it shows the application's name and the way to sign in.
class HomePage : public QWidget {
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);

private:
    std::optional<QCoro::Task<std::optional<bool>>> m_signIn;
};
