#pragma once

#include <QWidget>
#include <optional>
#include <qcoro/qcorotask.h>

// The one way every screen that needs a signed-in user asks for one: pushes the sign-in page on the navigator
// that holds `context` and completes with true after a sign-in, none when the reader closed it or went on as a
// guest (or when `context` is on no navigator).
QCoro::Task<std::optional<bool>> openSignInPage(QWidget *context);
