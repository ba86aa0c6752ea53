#include "app/theme/display_settings.h"

#include <QPointer>
#include <QWidget>

namespace {
constexpr const char *kProperty = "zelmoraDisplaySettings";
}

void DisplaySettings::provide(QWidget *root, DisplaySettings *settings)
{
    root->setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(settings)));
}

DisplaySettings *DisplaySettings::find(const QWidget *widget)
{
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        const QVariant value = at->property(kProperty);
        if (value.isValid())
            return qobject_cast<DisplaySettings *>(value.value<QPointer<QObject>>().data());
    }
    return nullptr;
}
