#pragma once

#include "app/services/read_aloud/word_listener.h"

class Clock;
class DownloadManager;

// What a narration listener needs from the download manager: whether each of the book's two files is in place,
// and the fetch of both. The support folder is the one the manager writes under, so the listener reads exactly
// the files the manager wrote.
WordListener::Dependencies wordListenerDependencies(DownloadManager &downloads, Clock &clock,
    AudioPlayerFactory makePlayer, std::function<QCoro::Task<std::optional<QString>>()> supportPath);

// The process's listener needs: the process's download manager, the Qt player and the application-support folder.
WordListener::Dependencies processWordListenerDependencies(Clock &clock);
