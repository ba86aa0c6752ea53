/*
 * Checks how the whatsapp-phone command reads a number, what it prints and how it refuses one.
 */
#include "tests/tools/zelmora_tool/tool_run.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(WhatsAppPhoneCommand, PrintsBothFormsOrSaysItIsNoNumber)
{
    // The number arrives as three arguments that must be joined; the domestic leading 8 becomes
    // +7.
    const ToolRun local = runTool({u"whatsapp-phone"_s, u"8"_s, u"(707)"_s, u"123-45-67"_s});
    EXPECT_EQ(local.exitCode, 0) << local.err.toStdString();
    EXPECT_EQ(local.out, "E.164:   +77071234567\ndisplay: +7 707 123 45 67\n");

    const ToolRun foreign = runTool({u"whatsapp-phone"_s, u"+442079460000"_s});
    // A number outside +7 is printed ungrouped in both forms.
    EXPECT_EQ(foreign.out, "E.164:   +442079460000\ndisplay: +442079460000\n");

    // Ten digits with neither a plus nor a usable prefix: exit 1, with the input quoted in the
    // error.
    const ToolRun refused = runTool({u"whatsapp-phone"_s, u"6071234567"_s});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(refused.err, "whatsapp-phone: \"6071234567\" is not a phone number\n");

    EXPECT_EQ(runTool({u"whatsapp-phone"_s}).exitCode, 2);
}

} // namespace
