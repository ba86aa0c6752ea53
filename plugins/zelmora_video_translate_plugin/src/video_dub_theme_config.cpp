/*
 * Takes the struct's default colours and adds the application's shadows and font families,
 * replacing the literal family names the struct starts with.
 */
#include "plugins/zelmora_video_translate_plugin/src/video_dub_theme_config.h"

#include "app/theme/app_colors.h"
#include "app/theme/app_fonts.h"

VideoDubThemeConfig VideoDubThemeConfig::standard()
{
    VideoDubThemeConfig theme;
    theme.softShadow = AppColors::softShadow();
    theme.strongShadow = AppColors::strongShadow();
    theme.bodyFontFamily = AppFonts::zaze;
    theme.titleFontFamily = AppFonts::headline;
    return theme;
}
