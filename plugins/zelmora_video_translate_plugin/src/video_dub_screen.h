#pragma once

#include "app/shell/pending_screen_page.h"
#include "plugins/zelmora_video_translate_plugin/src/video_dub_config.h"

// The dubbing screen's page, made from its opener's configuration. Until the screen itself is in the program it
// is the stand-in page that names it.
class VideoDubScreen : public PendingScreenPage {
public:
    static inline const QString kScreenName = QStringLiteral("VideoDubScreen");

    explicit VideoDubScreen(VideoDubConfig config, QWidget *parent = nullptr);

    const VideoDubConfig &config() const { return m_config; }

private:
    VideoDubConfig m_config;
};
