#pragma once

// The files of a book folder that the download manager fetches.
enum class BookFileKind {
    Segments, // segments/book_segments.json, the content document
    Audio, // audio/audio_book.mp3, the recorded narration
    Timeline, // audio/timeline.json, the narration's timeline
};
