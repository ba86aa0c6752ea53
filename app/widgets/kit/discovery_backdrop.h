#pragma once

#include <QWidget>

// The soft coloured page under the glass pieces: a flat page colour under a diagonal four-stop gradient,
// light or dark after the settings. The child fills the page above it.
class DiscoveryBackdrop : public QWidget {
public:
    explicit DiscoveryBackdrop(QWidget *child = nullptr, QWidget *parent = nullptr);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_child = nullptr;
};

// The application's page background: a DiscoveryBackdrop.
class AppBackdrop : public DiscoveryBackdrop {
public:
    using DiscoveryBackdrop::DiscoveryBackdrop;
};
