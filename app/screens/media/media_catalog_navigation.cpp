#include "app/screens/media/media_catalog_navigation.h"

#include "app/widgets/kit/snack_bar_host.h"

QCoro::Task<> MediaCatalogNavigation::openUpload(QWidget *context, UploadedMediaItem, std::optional<QString>, QString)
{
    if (context != nullptr)
        showInfoSnackBar(context, kUnavailable);
    co_return;
}
