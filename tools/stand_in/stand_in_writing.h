#pragma once

class BackendStandIn;

// What the site's editor sends to the stand-in: a new article is taken and answered with its record, and a book's
// edited content is taken, as the back end answers them; the request log keeps what was sent.
class StandInWriting {
public:
    void serve(BackendStandIn &backEnd) const;
};
