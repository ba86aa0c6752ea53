#pragma once

#include "app/theme/display_settings.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_theme_config.h"

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

// What the opener of the dubbing screen gives it: where the server lives, the user's token, the script setting
// and how to change it, how to sign in, and the palette.
struct VideoDubConfig {
    // API path -> absolute URL on the primary base.
    std::function<QString(QString path)> buildApiUrl;
    // The signed-in user's bearer token; none or empty when signed out.
    std::function<QCoro::Task<std::optional<QString>>()> authTokenProvider;
    std::function<bool()> isZazeScriptEnabled;
    std::function<QCoro::Task<>(bool on)> onZazeScriptChanged;
    std::function<QString(QString text)> textLocalizer;
    // The screen redraws when it reports a change.
    QPointer<DisplaySettings> settingsListenable;
    // Lets the user sign in; true when a usable token exists afterwards.
    std::function<QCoro::Task<bool>()> onSignInRequired;
    // The page the configuration serves, set by the dubbing screen when it is made and shared by every copy: the
    // callbacks open pages from there, never from the widget that opened it (the tools sheet goes as the page comes).
    std::shared_ptr<QPointer<QWidget>> page = std::make_shared<QPointer<QWidget>>();
    VideoDubThemeConfig theme = VideoDubThemeConfig::standard();

    // True only when the setting answers true; false when it cannot be read.
    bool isUsingZazeScript() const;
    // The text in the current script; unchanged when that fails.
    QString localize(const QString &text) const;
};
