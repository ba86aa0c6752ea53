#pragma once

class QWidget;

// The audio and video watch screens of the gallery, over fixture players and pages: no network, no browser.
namespace galleryWatch {

enum class Video { Loading, Native, WebPage, Notice, Error, Administrator };
enum class Audio { Loading, Playing, Refused };

QWidget *video(Video state, QWidget *page);
QWidget *audio(Audio state, QWidget *page);

} // namespace galleryWatch
