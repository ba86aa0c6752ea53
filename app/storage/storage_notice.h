#pragma once

#include <QObject>

// Whether storage access is limited, for the warning bar above every screen. Nothing sets it in normal operation.
class StorageNotice : public QObject {
    Q_OBJECT
public:
    bool limited() const { return m_limited; }
    void setLimited(bool limited);

signals:
    void limitedChanged(bool limited);

private:
    bool m_limited = false;
};
