#pragma once

class QWidget;

// The upload dialogs of the gallery, driven through their controllers with answers made on the spot: no file
// dialog opens, no ffmpeg runs and nothing is sent.
namespace galleryUploads {

enum class InsertState {
    Default, // all three types, nothing picked
    VideoFrames, // the publishing form in video mode with five frames, the third selected
    VideoUploading, // the same while the upload waits at its second stage
    AudioCover, // the publishing form in audio mode with an own cover
    Error, // the video form after a submit without a session
};

QWidget *insertDialog(InsertState state, bool dark);

enum class CropperState { Grid, Error };

QWidget *cropper(CropperState state);

} // namespace galleryUploads
