#pragma once

// The reader's three floating panels that the top bar opens; at most one is open.
struct ReaderPanels {
    bool contents = false;
    bool search = false;
    bool bookmarks = false;

    enum class Kind { Contents, Search, Bookmarks };

    // Opens one panel and closes the other two.
    void open(Kind kind)
    {
        contents = kind == Kind::Contents;
        search = kind == Kind::Search;
        bookmarks = kind == Kind::Bookmarks;
    }
    bool anyOpen() const { return contents || search || bookmarks; }
};
