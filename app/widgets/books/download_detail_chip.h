#pragma once

#include <QWidget>

class QLabel;

// One detail of the download page: an icon, a small label and its value (the speed, the bytes received).
class DownloadDetailChip : public QWidget {
public:
    DownloadDetailChip(char16_t icon, const QString &label, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    char16_t m_icon;
    QLabel *m_label;
    QLabel *m_value;
};
