#pragma once

#include "app/widgets/kit/glass_icon_button.h"

#include <QMetaObject>
#include <QPointer>
#include <optional>
#include <qcoro/qcorotask.h>

class DisplaySettings;

// The round glass button in screen headers that switches the interface between Cyrillic and the Zaze script.
// It shows the first letter of the script it switches to and needs the settings controller above it.
class DiscoveryScriptToggle : public GlassIconButton {
    Q_OBJECT
public:
    static inline const QString kToCyrillic = QStringLiteral("Кирилл жазуына ауысу");
    static inline const QString kToZaze = QStringLiteral("Төте жазуға ауысу");

    explicit DiscoveryScriptToggle(QWidget *parent = nullptr);

    const QString &letter() const { return m_icon; }
    const QString &tooltipText() const { return m_tooltip; }
    // Tooltips of a header that names the scripts in its own words: one while Cyrillic is shown, one under Zaze.
    void setTooltips(QString whileCyrillic, QString whileZaze);

protected:
    bool event(QEvent *event) override;

private:
    void attach();
    void rebuild();
    void toggle();

    QPointer<DisplaySettings> m_settings;
    QMetaObject::Connection m_connection;
    std::optional<QCoro::Task<>> m_change;
    std::optional<std::pair<QString, QString>> m_tooltips;
};
