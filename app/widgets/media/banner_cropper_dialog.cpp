/*
 * Lets the user frame a picture and answers the framed part as JPEG bytes. The dialog opens with a
 * busy ring while a worker decodes the picture; the result creates the crop state that the view,
 * the slider and the labels share. User changes reach that state through the view or the controls,
 * and refresh() then sets the widgets from the members. Cropping runs on a worker too, and its
 * result is stored before the dialog accepts, because the awaiting function reads it after the
 * dialog has finished.
 */
#include "app/widgets/media/banner_cropper_dialog.h"

#include "app/services/error_reporting/global_error_handler.h"
#include "app/widgets/kit/busy_ring.h"
#include "app/widgets/kit/dialog_finished.h"
#include "app/widgets/media/banner_crop_view.h"
#include "engine/thread_hand_off.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A slider holds whole numbers, so the range from the smallest to the largest scale is spread over
// this many steps.
constexpr int kSliderSteps = 1000;

} // namespace

BannerCropperDialog::BannerCropperDialog(BannerCropperOptions options, QWidget *parent)
    : QDialog(parent)
    , m_options(std::move(options))
{
    setObjectName(u"banner-cropper"_s);
    setWindowTitle(m_options.title);
    // refresh() uses the widgets that build() creates, so this order is fixed.
    build();
    refresh();
}

BannerCropperDialog::~BannerCropperDialog() = default;

void BannerCropperDialog::build()
{
    auto *column = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    auto *title = new QLabel(m_options.title, this);
    title->setObjectName(u"banner-cropper-title"_s);
    QFont font = title->font();
    font.setBold(true);
    font.setPixelSize(18);
    title->setFont(font);
    m_close = new QToolButton(this);
    m_close->setObjectName(u"banner-cropper-close"_s);
    m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
    m_close->setToolTip(u"Жабу"_s);
    connect(m_close, &QToolButton::clicked, this, &QDialog::reject);
    header->addWidget(title, 1);
    header->addWidget(m_close);
    column->addLayout(header);

    m_info = new QLabel(this);
    m_info->setObjectName(u"banner-cropper-info"_s);
    column->addWidget(m_info);
    m_errorBox = new QLabel(this);
    m_errorBox->setObjectName(u"banner-cropper-error"_s);
    m_errorBox->setWordWrap(true);
    m_errorBox->setStyleSheet(
        u"QLabel { background: #FFF1F1; border: 1px solid #FFC7C7; border-radius: 8px; color: #B00020; padding: 8px; }"_s);
    column->addWidget(m_errorBox);

    auto *area = new QWidget(this);
    auto *areaLayout = new QVBoxLayout(area);
    areaLayout->setContentsMargins(0, 0, 0, 0);
    m_view = new BannerCropView(m_options.aspectRatio, area);
    m_view->setObjectName(u"banner-cropper-view"_s);
    m_busy = new BusyRing(QColor(0x11, 0x18, 0x27), 3, area);
    m_busy->setObjectName(u"banner-cropper-busy"_s);
    m_busy->setFixedSize(36, 36);
    areaLayout->addWidget(m_view, 1);
    areaLayout->addWidget(m_busy, 0, Qt::AlignCenter);
    column->addWidget(area, 1);
    // Gestures in the view and new viewport sizes arrive here; the slider and labels follow them.
    connect(m_view, &BannerCropView::transformChanged, this, [this] {
        setSliderFromState();
        refresh();
    });

    m_controls = new QWidget(this);
    auto *controls = new QVBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    m_reset = new QToolButton(m_controls);
    m_reset->setObjectName(u"banner-cropper-reset"_s);
    m_reset->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    m_reset->setToolTip(u"Қалпына келтіру"_s);
    connect(m_reset, &QToolButton::clicked, this, [this] {
        // The state can be used without a check because refresh() keeps these controls hidden
        // until it exists. This change does not come through the view's signal, so the slider, the
        // view and the labels are updated by hand.
        m_state->resetTransform();
        m_error.reset();
        setSliderFromState();
        m_view->update();
        refresh();
    });
    m_grid = new QToolButton(m_controls);
    m_grid->setObjectName(u"banner-cropper-grid"_s);
    connect(m_grid, &QToolButton::clicked, this, [this] {
        m_showGrid = !m_showGrid;
        m_view->setShowGrid(m_showGrid);
        refresh();
    });
    m_zoom = new QSlider(Qt::Horizontal, m_controls);
    m_zoom->setObjectName(u"banner-cropper-zoom"_s);
    m_zoom->setRange(0, kSliderSteps);
    connect(m_zoom, &QSlider::valueChanged, this, [this](int step) {
        // Ignores the values that setSliderFromState() sets itself. Without this, a scale from the
        // wheel would be written back rounded to a slider step.
        if (m_settingSlider || !m_state)
            return;
        // With scales from 0.2 to 1.0, step 250 gives 0.2 + 0.8 * 250 / 1000 = 0.4.
        const double value = m_state->minScale() + (m_state->maxScale() - m_state->minScale()) * step / kSliderSteps;
        m_state->setScaleFromSlider(value);
        m_view->update();
        refresh();
    });
    m_percent = new QLabel(m_controls);
    m_percent->setObjectName(u"banner-cropper-percent"_s);
    m_percent->setMinimumWidth(48);
    row->addWidget(m_reset);
    row->addWidget(m_grid);
    row->addWidget(m_zoom, 1);
    row->addWidget(m_percent);
    controls->addLayout(row);
    m_output = new QLabel(m_controls);
    m_output->setObjectName(u"banner-cropper-output"_s);
    controls->addWidget(m_output);
    auto *hint = new QLabel(u"Кеңес: суретті екі саусақпен масштабтаңыз, бір саусақпен жылжытыңыз."_s, m_controls);
    hint->setWordWrap(true);
    controls->addWidget(hint);
    column->addWidget(m_controls);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    m_cancel = new QPushButton(u"Бас тарту"_s, this);
    m_cancel->setObjectName(u"banner-cropper-cancel"_s);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_crop = new QPushButton(this);
    m_crop->setObjectName(u"banner-cropper-crop"_s);
    connect(m_crop, &QPushButton::clicked, this, [this] { GlobalErrorHandler::startGuarded(submitCrop()); });
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_crop);
    column->addLayout(buttons);
}

void BannerCropperDialog::setSliderFromState()
{
    if (!m_state || !m_state->isReady())
        return;
    // The reverse of the slider's handler: with scales from 0.2 to 1.0, a scale of 0.4 gives 0.2 /
    // 0.8 * 1000 = step 250. When both limits are equal there is nothing to divide by, and the
    // slider stays at 0.
    const double span = m_state->maxScale() - m_state->minScale();
    const double value = std::clamp(m_state->currentScale(), m_state->minScale(), m_state->maxScale());
    m_settingSlider = true;
    m_zoom->setValue(span > 0 ? int(std::lround((value - m_state->minScale()) / span * kSliderSteps)) : 0);
    m_settingSlider = false;
}

void BannerCropperDialog::refresh()
{
    // Both parts are needed: the image for its size, the state for the zoom and the output. Until
    // they exist, the ring takes the place of the view and the crop button is disabled.
    const bool decoded = !m_image.isNull() && m_state;
    m_info->setVisible(decoded);
    if (decoded)
        m_info->setText(u"Бастапқы: "_s + QString::number(m_image.width()) + u'x' + QString::number(m_image.height())
            + u"  |  Пропорция: "_s + QString::number(m_options.aspectRatio, 'f', 2) + u":1"_s);
    m_errorBox->setVisible(m_error.has_value());
    m_errorBox->setText(m_error.value_or(QString()));
    m_view->setVisible(decoded);
    m_busy->setVisible(!decoded);
    m_controls->setVisible(decoded);
    m_close->setEnabled(!m_processing);
    m_cancel->setEnabled(!m_processing);
    m_crop->setEnabled(decoded && !m_processing);
    m_crop->setText(m_processing ? u"Өңделуде..."_s : u"Қиып алу"_s);
    m_view->setInteractive(!m_processing);
    for (QWidget *control : {static_cast<QWidget *>(m_reset), static_cast<QWidget *>(m_grid),
             static_cast<QWidget *>(m_zoom)})
        control->setEnabled(!m_processing);
    m_grid->setToolTip(m_showGrid ? u"Торды жасыру"_s : u"Торды көрсету"_s);
    m_grid->setText(m_showGrid ? u"#"_s : u"—"_s);
    // The lines below read the state, which does not exist before decoding has succeeded.
    if (!decoded)
        return;
    m_percent->setText(QString::number(m_state->zoomPercent()) + u'%');
    // No plan means that the present framing gives no output, so the label turns into a red
    // request to correct it.
    if (const std::optional<BannerCropState::CropPlan> plan = m_state->estimateOutput()) {
        m_output->setText(u"Шығыс өлшемі: "_s + QString::number(plan->output.width()) + u'x'
            + QString::number(plan->output.height()));
        m_output->setStyleSheet(u"color: grey;"_s);
    } else {
        m_output->setText(u"Кесу аймағын дұрыстаңыз"_s);
        m_output->setStyleSheet(u"color: #B00020;"_s);
    }
}

QCoro::Task<> BannerCropperDialog::decodeImage()
{
    // The dialog may be destroyed while the worker runs, so no member is touched after the wait
    // until this pointer has been checked.
    QPointer self = this;
    // The worker gets its own handle on the bytes and never reaches into the dialog.
    const QByteArray bytes = m_options.imageBytes;
    auto decoding = threadHandOff::run([bytes] {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        // Applies the orientation stored in the picture, so the size given to the crop state below
        // is that of the upright image.
        reader.setAutoTransform(true);
        return reader.read();
    });
    QImage image = co_await std::move(decoding);
    if (!self)
        co_return;
    if (image.isNull()) {
        m_error = kDecodeFailed;
        refresh();
        co_return;
    }
    m_image = std::move(image);
    m_state = std::make_unique<BannerCropState>(m_image.size(), m_options.outputWidth, m_options.outputHeight);
    // Shows the view before it gets its image. Placing the viewport may already update the slider
    // and labels through transformChanged, but it is skipped for a view that is still too small,
    // so both are set again afterwards.
    refresh();
    m_view->setImage(m_image, m_state.get());
    setSliderFromState();
    refresh();
}

// Static and free of dialog state, so it can run on the worker. Its exceptions come back to
// submitCrop() at the co_await.
QByteArray BannerCropperDialog::cropToJpeg(const QImage &image, BannerCropState::CropPlan plan, int quality)
{
    QImage part = image.copy(plan.source);
    if (part.isNull())
        throw std::runtime_error("cannot copy the crop");
    // The plan's output size is taken exactly as it is; the ratio was settled when the plan was
    // made, so it is not applied a second time here.
    if (plan.resized)
        part = part.scaled(plan.output, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // JPEG has no alpha channel, so the pixels are brought to an opaque format before encoding.
    if (part.hasAlphaChannel())
        part = part.convertToFormat(QImage::Format_RGB32);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(part) || encoded.isEmpty())
        throw std::runtime_error("cannot encode the crop");
    return encoded;
}

QCoro::Task<> BannerCropperDialog::submitCrop()
{
    // One crop at a time: a second call during the work returns without effect.
    if (m_processing)
        co_return;
    // The plan is fixed before the wait, so the worker cuts the framing that was on screen at the
    // click.
    const std::optional<BannerCropState::CropPlan> plan = m_state ? m_state->estimateOutput() : std::nullopt;
    if (m_image.isNull() || !plan) {
        m_error = kNoCropArea;
        refresh();
        co_return;
    }
    QPointer self = this;
    m_processing = true;
    m_error.reset();
    refresh();
    // Copying a QImage shares its pixels, so this is cheap and still keeps them alive if the
    // dialog goes away during the work.
    const QImage image = m_image;
    const int quality = m_options.jpegQuality;
    std::optional<QByteArray> cropped;
    try {
        auto cropping = threadHandOff::run([image, plan, quality] { return cropToJpeg(image, *plan, quality); });
        cropped = co_await std::move(cropping);
    } catch (const std::exception &) {
        // A failure is carried as an empty value to the code below, which first checks that the
        // dialog still exists.
        cropped.reset();
    }
    if (!self)
        co_return;
    m_processing = false;
    // After a failure the dialog stays open with the message and its controls enabled again, so
    // the user can adjust the frame and retry.
    if (!cropped) {
        m_error = kCropFailed;
        refresh();
        co_return;
    }
    // Must be set before accept(), since the bytes are fetched once the dialog has finished.
    m_result = cropped;
    refresh();
    accept();
}

QCoro::Task<std::optional<QByteArray>> showBannerCropperDialog(QWidget *context, BannerCropperOptions options)
{
    QPointer dialog = new BannerCropperDialog(std::move(options), context ? context->window() : nullptr);
    dialog->setModal(true);
    const QSize window = context && context->window() ? context->window()->size() : QSize(900, 700);
    dialog->resize(std::min(760, int(window.width() * 0.9)), int(window.height() * 0.92));
    dialog->open();
    // Started without being awaited, so the dialog is already on screen and can be cancelled while
    // the picture is decoded.
    GlobalErrorHandler::startGuarded(dialog->decodeImage());
    // Deleted only after the answer arrived: the answer comes through a queued call.
    co_await dialogFinished(dialog.data());
    std::optional<QByteArray> result;
    // The dialog is null here if it was destroyed together with its parent window; the answer is
    // then none, as after a cancel.
    if (dialog) {
        result = dialog->croppedBytes();
        dialog->deleteLater();
    }
    co_return result;
}
