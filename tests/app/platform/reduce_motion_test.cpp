/*
 * Checks how a portal reply, plain or wrapped in QDBusVariant layers, becomes an optional
 * animation flag, and that an environment variable decides the platform reading, whose sense is
 * the reverse: reduced, not enabled.
 */
#include "app/platform/reduce_motion.h"

#include <QDBusVariant>
#include <QVariant>
#include <gtest/gtest.h>

TEST(ReduceMotion, ReadsThePortalsAnimationSettingInEveryWrapping)
{
    const struct {
        const char *name;
        QVariant value;
        // Empty means the reply held no boolean; the string "yes" must not be converted to true.
        std::optional<bool> enabled;
    } rows[] = {
        {"bare", QVariant(false), false},
        {"variant", QVariant::fromValue(QDBusVariant(true)), true},
        {"variantInVariant", QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(false)))), false},
        {"notABoolean", QVariant::fromValue(QDBusVariant(QStringLiteral("yes"))), std::nullopt},
        {"nothing", QVariant(), std::nullopt},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ReduceMotion::animationsEnabledFromPortal(row.value), row.enabled);
    }
}

TEST(ReduceMotion, TheEnvironmentOverridesTheDesktop)
{
    for (const auto &[value, reduced] : {std::pair {"1", true}, std::pair {"0", false}}) {
        qputenv("ZELMORA_REDUCE_MOTION", value);
        EXPECT_EQ(ReduceMotion::readFromPlatform(), reduced) << value;
    }
    // The variable belongs to the whole process, so it is removed before later tests can read it.
    qunsetenv("ZELMORA_REDUCE_MOTION");
    ReduceMotion::setEnabled(true);
    EXPECT_TRUE(ReduceMotion::isEnabled());
    ReduceMotion::setEnabled(false);
    EXPECT_FALSE(ReduceMotion::isEnabled());
}
