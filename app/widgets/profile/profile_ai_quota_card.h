#pragma once

#include <QWidget>
#include <optional>

// The AI assistant's daily quota: the remaining requests, the daily limit and a bar of the part used.
class ProfileAiQuotaCard : public QWidget {
public:
    ProfileAiQuotaCard(std::optional<qint64> limit, std::optional<qint64> remaining, QWidget *parent = nullptr);
};
