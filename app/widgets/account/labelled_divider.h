#pragma once

#include <QWidget>

class ZazeText;

// A thin line, a small grey-green label and another line, the lines sharing what the label leaves.
class LabelledDivider : public QWidget {
public:
    LabelledDivider(const QString &label, QWidget *parent);

    const ZazeText *label() const { return m_label; }

private:
    ZazeText *m_label;
};
