#pragma once

#include "app/controllers/reader/word_viewer_state.h"
#include "app/widgets/kit/navigator.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fake_reading_place_services.h"
#include "tests/support/scripted_kv_store.h"

#include <QByteArray>
#include <QSize>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class DisplaySettings;
class WordViewerScreen;

// The reader screen pushed on a navigator over a scratch book folder (book "b1"), as the reader screen tests open
// it. Declared after what the screens use (the settings, a read-aloud log), so the navigator and its screens go
// first.
class ReaderOnNavigator {
public:
    ReaderOnNavigator(DisplaySettings &settings, QSize size);
    ~ReaderOnNavigator();
    ReaderOnNavigator(const ReaderOnNavigator &) = delete;
    ReaderOnNavigator &operator=(const ReaderOnNavigator &) = delete;

    // Writes the book's segments.
    void writeBook(const QByteArray &document);
    // A reader over the scratch folder, without read-aloud.
    WordViewerState::Dependencies dependencies();
    // Pushes a reader, waits until it has loaded (and `settled`, when given, holds), then lets the scroll restore
    // settle and the layout run.
    // Runs the clock until the reader has loaded and `settled`, when given, holds.
    void waitUntilLoaded(const WordViewerState &state, std::function<bool(const WordViewerState &)> settled = {});
    WordViewerScreen *push(
        WordViewerState::Dependencies dependencies, std::function<bool(const WordViewerState &)> settled = {});

    QTemporaryDir support;
    FakeClock clock;
    Navigator navigator;
    std::shared_ptr<ScriptedKvStore> store = std::make_shared<ScriptedKvStore>();
    std::shared_ptr<FakeReadingPlaceServices> services = std::make_shared<FakeReadingPlaceServices>();
};
