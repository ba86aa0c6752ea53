#pragma once

#include "app/controllers/media/media_insert_controller.h"
#include "app/models/media/media_insert_result.h"

#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QWidget;

// Opens the media insert dialog over the context's window; answers what it stored, or none when it was closed
// otherwise or there was no context. Made by the shell over the program's upload services and desktop tools.
using MediaInsertOpener
    = std::function<QCoro::Task<std::optional<MediaInsertResult>>(QWidget *context, MediaInsertOptions options)>;
