#pragma once

#include "app/controllers/media/banner_crop_state.h"

#include <QByteArray>
#include <QDialog>
#include <QImage>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class BannerCropView;
class BusyRing;
class QLabel;
class QPushButton;
class QSlider;
class QToolButton;

struct BannerCropperOptions {
    QByteArray imageBytes;
    // Width over height of the frame.
    double aspectRatio = 1.6;
    QString title;
    // A box the result must fit in; an absent side sets no limit.
    std::optional<int> outputWidth {};
    std::optional<int> outputHeight {};
    int jpegQuality = 90;
};

// Frames a picture at a fixed ratio: the user pans and zooms it inside the frame, and the dialog answers the
// framed part as JPEG bytes, scaled down into the output box when one is given. Decoding and cropping run on a
// worker.
class BannerCropperDialog : public QDialog {
    Q_OBJECT

public:
    static inline const QString kDecodeFailed = QStringLiteral("Суретті оқу мүмкін болмады");
    static inline const QString kNoCropArea = QStringLiteral("Кесетін аумақ дұрыс емес");
    static inline const QString kCropFailed = QStringLiteral("Кесу кезінде қате пайда болды");

    explicit BannerCropperDialog(BannerCropperOptions options, QWidget *parent = nullptr);
    ~BannerCropperDialog() override;

    // Decodes the picture; the dialog shows its spinner until it is done.
    QCoro::Task<> decodeImage();
    QCoro::Task<> submitCrop();

    const std::optional<QByteArray> &croppedBytes() const { return m_result; }
    BannerCropState *state() const { return m_state.get(); }
    const std::optional<QString> &error() const { return m_error; }

    // The JPEG of the plan's part of the image, scaled when the plan says so. Throws when it cannot be encoded.
    static QByteArray cropToJpeg(const QImage &image, BannerCropState::CropPlan plan, int quality);

private:
    void build();
    void refresh();
    void setSliderFromState();

    BannerCropperOptions m_options;
    QImage m_image;
    std::unique_ptr<BannerCropState> m_state;
    std::optional<QString> m_error;
    std::optional<QByteArray> m_result;
    bool m_processing = false;
    bool m_showGrid = true;
    bool m_settingSlider = false;

    QToolButton *m_close = nullptr;
    QLabel *m_info = nullptr;
    QLabel *m_errorBox = nullptr;
    BannerCropView *m_view = nullptr;
    BusyRing *m_busy = nullptr;
    QWidget *m_controls = nullptr;
    QToolButton *m_reset = nullptr;
    QToolButton *m_grid = nullptr;
    QSlider *m_zoom = nullptr;
    QLabel *m_percent = nullptr;
    QLabel *m_output = nullptr;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_crop = nullptr;
};

// Shows the cropper over the context's window (a click outside does not close it); the crop, or none.
QCoro::Task<std::optional<QByteArray>> showBannerCropperDialog(QWidget *context, BannerCropperOptions options);
