#pragma once

#include "app/services/downloads/image_cache_manager.h"

#include <QDialog>
#include <optional>
#include <qcoro/qcorotask.h>

// The image-cache dialog: the cache's size, file count and use of its cap ("—" for figures the statistics could
// not give), a note, and "Кэшті тазалау" and "Жабу".
class BookshelfCacheDialog : public QDialog {
    Q_OBJECT

public:
    BookshelfCacheDialog(std::optional<ImageCacheStats> stats, QWidget *parent = nullptr);

    // Shows it modally over `context`'s window; true when the user asked to clear the cache.
    static QCoro::Task<bool> ask(QWidget *context, std::optional<ImageCacheStats> stats);
};
