#pragma once

#include "app/controllers/media/media_insert_controller.h"

#include <QDialog>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QHBoxLayout;
class QVBoxLayout;
class MediaVideoPreview;

// The media insert dialog: picks a picture, video or audio file, previews it, offers frames, a cover and the
// library metadata, uploads it and closes with what was stored. A thin view over MediaInsertController.
class MediaInsertDialog : public QDialog {
    Q_OBJECT

public:
    MediaInsertDialog(
        MediaInsertController::Dependencies dependencies, MediaInsertOptions options, QWidget *parent = nullptr);
    ~MediaInsertDialog() override;

    MediaInsertController &controller() { return *m_controller; }
    const std::optional<MediaInsertResult> &insertResult() const { return m_result; }

    // Fits the dialog to its window: 700 wide over a window wider than 760, else 94 %; at most 90 % high.
    void fitToWindow(QSize window);

protected:
    void done(int code) override;

private:
    void build();
    void refresh();
    void refreshPreview();
    void refreshFrames();
    void refreshCoverPicker();
    void refreshMetadata();
    void refreshProgress();
    QString pickFromDeviceLabel() const;

    MediaInsertController *m_controller;
    std::optional<MediaInsertResult> m_result;

    QScrollArea *m_scroll = nullptr;
    QLabel *m_helper = nullptr;
    QWidget *m_previewArea = nullptr;
    QLabel *m_previewText = nullptr;
    QPushButton *m_pickFromDevice = nullptr;
    QLabel *m_previewImage = nullptr;
    MediaVideoPreview *m_videoPreview = nullptr;
    QWidget *m_videoLoading = nullptr;
    QWidget *m_audioPreview = nullptr;
    QLabel *m_audioTitle = nullptr;
    QLabel *m_audioFile = nullptr;
    QPushButton *m_crop = nullptr;
    QWidget *m_frames = nullptr;
    QLabel *m_framesBusy = nullptr;
    QWidget *m_framesStrip = nullptr;
    QHBoxLayout *m_framesRow = nullptr;
    QWidget *m_coverPicker = nullptr;
    QLabel *m_coverHeading = nullptr;
    QLabel *m_coverHelp = nullptr;
    QPushButton *m_coverPick = nullptr;
    QWidget *m_coverChosen = nullptr;
    QLabel *m_coverName = nullptr;
    QPushButton *m_coverRemove = nullptr;
    QLabel *m_coverImage = nullptr;
    QWidget *m_metadata = nullptr;
    QLabel *m_metadataHelp = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLineEdit *m_titleField = nullptr;
    QLineEdit *m_topicField = nullptr;
    QPlainTextEdit *m_introductionField = nullptr;
    QLineEdit *m_articleField = nullptr;
    QLabel *m_youtubeLabel = nullptr;
    QLineEdit *m_youtubeField = nullptr;
    QComboBox *m_category = nullptr;
    QLabel *m_categoriesLoading = nullptr;
    QWidget *m_progress = nullptr;
    QLabel *m_progressStage = nullptr;
    QLabel *m_progressPercent = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QLabel *m_error = nullptr;
    QList<QPushButton *> m_typeButtons;
    QLabel *m_fileName = nullptr;
    QPushButton *m_submit = nullptr;
    QList<QByteArray> m_shownFrames;
    int m_shownFrameIndex = -1;
};

// Shows the dialog over the context's window; answers what it stored, or none when it was closed otherwise.
QCoro::Task<std::optional<MediaInsertResult>> showMediaInsertDialog(
    QWidget *context, MediaInsertController::Dependencies dependencies, MediaInsertOptions options = {});
