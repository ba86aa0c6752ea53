/*
 * Pins the layout direction to left to right and fills itself, without margins, with the given
 * child.
 */
#include "app/widgets/script_startup_gate.h"

#include <QVBoxLayout>

ScriptStartupGate::ScriptStartupGate(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setLayoutDirection(Qt::LeftToRight);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(child);
}
