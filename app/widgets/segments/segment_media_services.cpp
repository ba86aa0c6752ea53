/*
 * Settles which service a view uses: the given one first, else a shared default looked up at each
 * call. The clock alone has no default.
 */
#include "app/widgets/segments/segment_media_services.h"

#include "app/config/api_settings.h"
#include "app/platform/players/qt_video_player.h"
#include "app/services/images/picture_source_loader.h"

PictureSourceLoader &SegmentMediaServices::pictureLoader() const
{
    return pictures ? *pictures : PictureSourceLoader::shared();
}

Clock &SegmentMediaServices::givenClock() const
{
    // qFatal ends the program, so the dereference below never meets null.
    if (clock == nullptr)
        qFatal("SegmentMediaServices: no clock given; the page that shows the views gives its own");
    return *clock;
}

VideoPlayerFactory SegmentMediaServices::videoPlayerFactory() const
{
    return videoPlayers ? videoPlayers : QtVideoPlayer::factory();
}

QString SegmentMediaServices::siteOriginUrl() const
{
    return siteOrigin.isEmpty() ? ApiSettings::current().siteOriginUrl() : siteOrigin;
}
