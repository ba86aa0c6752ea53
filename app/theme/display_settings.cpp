#include "app/theme/display_settings.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

namespace {
constexpr const char *kProperty = "zelmoraDisplaySettings";
// How deep under a window the app's root is looked for.
constexpr int kWindowLevels = 3;
} // namespace

void DisplaySettings::provide(QWidget *root, DisplaySettings *settings)
{
    root->setProperty(kProperty, QVariant::fromValue(QPointer<QObject>(settings)));
}

DisplaySettings *DisplaySettings::find(const QWidget *widget)
{
    const auto provided = [](const QObject *at) -> std::optional<DisplaySettings *> {
        const QVariant value = at->property(kProperty);
        if (!value.isValid())
            return std::nullopt;
        return qobject_cast<DisplaySettings *>(value.value<QPointer<QObject>>().data());
    };
    const QWidget *top = nullptr;
    for (const QWidget *at = widget; at != nullptr; at = at->parentWidget()) {
        if (const std::optional<DisplaySettings *> settings = provided(at))
            return *settings;
        top = at;
    }
    // An overlay laid over the whole window (a bottom sheet) is the window's own child, beside the app's root that
    // provides the settings a level or two under the window: those top levels are asked too, nearest first.
    QList<const QObject *> level;
    if (top)
        level = {top};
    for (int depth = 0; depth < kWindowLevels && !level.isEmpty(); ++depth) {
        QList<const QObject *> next;
        for (const QObject *at : std::as_const(level)) {
            for (const QObject *child : at->children()) {
                if (!child->isWidgetType() || static_cast<const QWidget *>(child)->isWindow())
                    continue;
                if (const std::optional<DisplaySettings *> settings = provided(child))
                    return *settings;
                next.append(child);
            }
        }
        level = std::move(next);
    }
    return nullptr;
}
