#pragma once

#include "app/widgets/segments/segment_settings.h"
#include "gallery_segments.h"

class QWidget;

// The content media pieces of the gallery: an article page drawn through the shared segment renderer, and the
// full-screen picture viewer.
namespace galleryMedia {

// A paragraph, a picture, the video placeholder, a video still loading and one showing its frame, a table and
// the article's book card, then a card without title or author.
QWidget *articlePage(gallerySegments::Look look);
// An article body through the reader's book-link step: a paragraph, a paragraph whose link tags are gone with
// the book's card after it, a links-only paragraph replaced by its card, and a closing paragraph.
QWidget *bookLinksPage(gallerySegments::Look look);
// The viewer over a dimmed page with a picture, or with a file that cannot be decoded.
QWidget *imageViewer(bool broken);

// The reading colours and sizes the content pieces are drawn with, as the settings give them.
SegmentSettings readingSettings(bool dark);

// Texts built before they were under the picture's settings look the settings up again (a shown window does so
// by itself).
void followScript(QWidget *root);

} // namespace galleryMedia
