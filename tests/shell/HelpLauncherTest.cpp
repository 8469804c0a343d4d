// File > Help when the guide cannot be opened: the launcher's reason, or
// the launcher's absence, reaches the user in an alert; a launcher that
// opened the guide shows nothing.
#include "RunningApp.h"

#include "HelpLauncher.h"

#include "interface/Alert.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>

namespace {

class HelpLauncherTest : public testing::Test
{
protected:
    // The old PATH is copied into a string because the pointer from getenv may not survive a later
    // setenv.
    HelpLauncherTest()
        : running(12, 1999)
        , savedPath(getenv("PATH"))
        , folder(running.Env().root + "/help")
    {
        const auto windows = RunningCalendarWindows();
        window = windows.empty() ? nullptr : windows.front();
        std::filesystem::create_directory(folder);
    }

    ~HelpLauncherTest() override { setenv("PATH", savedPath.c_str(), 1); }

    // A StyledEdit first on PATH that says `said` and exits with `status`;
    // none at all when `said` is null.
    void Launcher(const char* said, int status)
    {
        // With no script written the folder stays empty, and the PATH set below offers no other
        // StyledEdit unless the system folders hold one.
        if (said != nullptr) {
            const std::string script = folder + "/StyledEdit";
            FILE* file = fopen(script.c_str(), "w");
            ASSERT_NE(file, nullptr);
            // The text goes to standard error between single quotes, so it must not contain a
            // single quote itself.
            fprintf(file, "#!/bin/sh\necho '%s' >&2\nexit %d\n", said, status);
            fclose(file);
            chmod(script.c_str(), 0755);
        }
        // The shell and echo, but no StyledEdit of the build's.
        const std::string path = folder + ":/usr/bin:/bin";
        setenv("PATH", path.c_str(), 1);
    }

    // Chooses File > Help and waits for the run; the alerts then open.
    std::vector<std::string> AlertsAfterHelp()
    {
        BMenuItem* help = WithLock(window, [&] { return MenuItemOf(window, "File", 1); });
        Choose(window, help);
        // The order matters: the first Settle lets the command start its run, WaitForHelpRuns
        // waits for the run to end, and the second Settle lets a resulting alert open before the
        // windows are searched.
        EXPECT_TRUE(running.Settle());
        WaitForHelpRuns();
        EXPECT_TRUE(running.Settle());
        std::vector<std::string> texts;
        kit::ForEachWindow([&](BWindow* w) {
            if (BAlert* alert = dynamic_cast<BAlert*>(w))
                texts.emplace_back(alert->Text());
        });
        return texts;
    }

    // Must stay ahead of folder, whose path is built from this program's root when the members are
    // initialised.
    RunningApp running;
    std::string savedPath;
    std::string folder;
    CalendarWindow* window = nullptr;
};

TEST_F(HelpLauncherTest, AMissingGuideIsSaidInAnAlert)
{
    ASSERT_NE(window, nullptr);
    // The launcher speaks in lower case and without a full stop; the alert is expected to show the
    // same words as a proper sentence.
    Launcher(
        "no help file: looked for /home/u/CalendarHelp and /usr/share/calendar/CalendarHelp", 2);
    const auto texts = AlertsAfterHelp();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("No help file: looked for /home/u/CalendarHelp and "
                            "/usr/share/calendar/CalendarHelp."),
        std::string::npos)
        << texts[0];
    EXPECT_FALSE(window->IsHidden());
}

TEST_F(HelpLauncherTest, AMissingLauncherIsSaidInAnAlert)
{
    ASSERT_NE(window, nullptr);
    Launcher(nullptr, 0);
    const auto texts = AlertsAfterHelp();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_NE(texts[0].find("StyledEdit"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("missing"), std::string::npos) << texts[0];
}

TEST_F(HelpLauncherTest, AnOpenedGuideShowsNothing)
{
    ASSERT_NE(window, nullptr);
    // The script prints just an empty line and exits with 0, which counts as success.
    Launcher("", 0);
    EXPECT_TRUE(AlertsAfterHelp().empty());
}

TEST(HelpFailureText, SaysTheReasonAsASentence)
{
    // Builds a status as wait() reports it, with the exit code in the second byte: exited(3) is
    // 768. The -1 below is no exit code but what system() and pclose() return when they fail.
    const auto exited = [](int code) { return code << 8; };
    // The rows cover the first letter raised, the line end dropped, a full stop added only where
    // none stands, and a fixed text for silence. Status 127 and -1 give the missing launcher's
    // text, whatever was said.
    const struct
    {
        int status;
        const char* said;
        const char* expected;
    } cases[] = {
        {exited(3), "cannot open /x: xdg-open is missing (install xdg-utils)\n",
            "Cannot open /x: xdg-open is missing (install xdg-utils)."},
        {exited(4), "cannot open /x: xdg-open failed (status 4).\n",
            "Cannot open /x: xdg-open failed (status 4)."},
        {exited(1), "", "The help launcher StyledEdit failed and said nothing."},
        {exited(127), "sh: 1: StyledEdit: not found\n", "StyledEdit, installed with"},
        {-1, "", "StyledEdit, installed with"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.said);
        const std::string text = HelpFailureText(c.status, c.said);
        // rfind with position 0 can match only at the start, so this checks the opening words. The
        // expected part may stand anywhere after them.
        EXPECT_EQ(text.rfind("Help could not open its guide.\n\n", 0), 0u) << text;
        EXPECT_NE(text.find(c.expected), std::string::npos) << text;
    }
}

} // namespace
