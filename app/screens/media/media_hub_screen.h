#pragma once

#include "app/controllers/media/media_hub_controller.h"
#include "app/controllers/media/media_hub_layout.h"
#include "app/controllers/media/media_insert_opener.h"
#include "app/screens/media/media_hub_card_grid.h"
#include "app/widgets/kit/display_settings_follower.h"

#include <QPushButton>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <qcoro/qcorotask.h>

class Clock;
class DailyDiscoveryService;
class PullToRefresh;
class QLabel;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// One of the three primary tabs: filled with the accent when selected, outlined otherwise; the change fades over
// 180 ms, at once under reduced motion.
class MediaHubTabButton : public QPushButton {
public:
    MediaHubTabButton(char16_t icon, const QString &label, QWidget *parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    QVariantAnimation *animation() const { return m_animation; }
    static int animationDuration();
    // Takes the page's colours again.
    void restyle();

private:
    void paintFill(qreal fill);

    char16_t m_icon;
    bool m_selected = false;
    qreal m_fill = -1;
    QVariantAnimation *m_animation;
};

// The media hub page: header with counts, the primary tabs, the day's pick, the category panel with its upload
// buttons, then the book-summary courses and the upload sections as card grids. A thin page over
// MediaHubController, which it answers for dialogs and messages.
class MediaHubScreen : public QWidget, public MediaHubDialogs {
    Q_OBJECT

public:
    using Confirm = std::function<QCoro::Task<bool>(MediaHubConfirmation question)>;

    MediaHubScreen(MediaHubController::Dependencies dependencies, std::optional<UserModel> user,
        std::function<void(QList<MediaBookSummary>)> onBookSummaries, Clock &clock, QWidget *parent = nullptr);
    ~MediaHubScreen() override;

    MediaHubController &controller() { return *m_controller; }
    // The media insert dialog its maker gives it; none: the upload buttons open nothing.
    void setInsertDialog(MediaInsertOpener dialog) { m_insertDialog = std::move(dialog); }
    // Test and gallery hook: the confirmation in place of the desktop's.
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }
    // Where the cards open in place of the navigator's destinations.
    void setOpeners(MediaHubController::Openers openers);

    void start();
    MediaPrimaryTab primaryTab() const { return m_primaryTab; }
    const QString &selectedCategoryKey() const { return m_selectedCategoryKey; }
    void selectTab(MediaPrimaryTab tab);
    void selectCategory(const QString &key);
    // Draws the state again.
    void refresh();
    PullToRefresh *pullToRefresh() const { return m_pull; }

    QCoro::Task<bool> confirm(MediaHubConfirmation question) override;
    void showMessage(QString text, std::optional<std::chrono::milliseconds> duration = std::nullopt) override;
    QCoro::Task<std::optional<MediaInsertResult>> insertMedia(
        QString uploadMediaType, std::function<QCoro::Task<std::optional<QString>>()> tokenResolver) override;

protected:
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;

private:
    QWidget *buildHeader();
    QWidget *buildTabBar();
    QWidget *buildDailyCard(const QList<MediaCatalogEntry> &entries);
    QWidget *buildControlPanel(const MediaHubView &view);
    QWidget *buildContent(const MediaHubView &view);
    QWidget *buildSection(
        const QString &key, const QString &title, const QString &line, const QList<MediaCatalogEntry> &entries);
    QWidget *buildCard(const MediaCatalogEntry &entry);
    QWidget *buildMessage(bool failure);
    void applyScript();

    DisplaySettingsFollower m_display {this, [this] { applyScript(); }};
    std::shared_ptr<DailyDiscoveryService> m_dailyDiscoveryService;
    std::unique_ptr<MediaHubController> m_controller;
    Clock &m_clock;
    MediaInsertOpener m_insertDialog;
    Confirm m_confirm;
    bool m_started = false;
    MediaPrimaryTab m_primaryTab = MediaPrimaryTab::All;
    QString m_selectedCategoryKey = MediaHubLayout::kAllCategories;
    QScrollArea *m_scroll;
    PullToRefresh *m_pull;
    QWidget *m_headerHolder = nullptr;
    QLabel *m_totalChip = nullptr;
    QLabel *m_shownChip = nullptr;
    // The category chip the panel showed chosen last, which a new drawing eases from.
    std::optional<QString> m_lastChosenChip;
    QList<MediaHubTabButton *> m_tabs;
    QVBoxLayout *m_dynamicLayout = nullptr;
    QWidget *m_dynamic = nullptr;
};
