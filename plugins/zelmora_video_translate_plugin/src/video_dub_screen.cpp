#include "plugins/zelmora_video_translate_plugin/src/video_dub_screen.h"

VideoDubScreen::VideoDubScreen(VideoDubConfig config, QWidget *parent)
    : PendingScreenPage(kScreenName, parent)
    , m_config(std::move(config))
{
    setObjectName(QStringLiteral("video-dub-screen"));
}
