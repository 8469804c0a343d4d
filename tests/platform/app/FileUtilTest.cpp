// The kit's own files: where they live without a home, their folders, and
// reads that neither follow links nor wait.
#include "app/FileUtil.h"

#include "OtherUser.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Sets or unsets variables for one scope.
class EnvVars
{
public:
    // A null value unsets the variable. Objects must end in the reverse order of their making, as
    // each puts back what it found.
    EnvVars(std::initializer_list<std::pair<const char*, const char*>> values)
    {
        for (auto [name, value] : values) {
            const char* old = std::getenv(name);
            // The old value is copied into a string, since the pointer from getenv may not outlive
            // the setenv below. An unset variable is kept as nullopt, distinct from one set to an
            // empty text.
            saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
            if (value)
                setenv(name, value, 1);
            else
                unsetenv(name);
        }
    }
    ~EnvVars()
    {
        // Variables that did not exist before are removed again, not set to empty.
        for (auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST(FileUtil, WithoutHomeTheUsersHomeFromThePasswordDatabase)
{
    const passwd* me = getpwuid(getuid());
    ASSERT_NE(me, nullptr);
    // Copied at once: the record belongs to the C library and a later lookup may overwrite it.
    const std::string home = me->pw_dir;
    struct Case
    {
        const char* home;
        const char* data;
        std::string expected;
    } cases[] = {
        {nullptr, nullptr, home + "/.local/share"},
        {"relative", nullptr, home + "/.local/share"},
        {"/elsewhere", nullptr, "/elsewhere/.local/share"},
        {nullptr, "relative", home + "/.local/share"},
        {nullptr, "/data", "/data"},
    };
    // A relative path counts as unset, for both variables. An absolute XDG_DATA_HOME is taken as
    // it is, "/data" with nothing appended, while HOME gets ".local/share" added.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(no HOME)") + ", "
            + (c.data ? c.data : "(no XDG_DATA_HOME)"));
        // Lives for one round only, so every case starts from the real environment.
        EnvVars env({{"HOME", c.home}, {"XDG_DATA_HOME", c.data}});
        // Only computed: nothing is made there.
        EXPECT_EQ(kit::XdgDir("XDG_DATA_HOME", ".local/share"), c.expected);
    }
}

TEST(FileUtil, KitFoldersArePrivateFoldersOfTheUser)
{
    TempEnv env;
    std::string dir;
    // With create false, a missing folder is reported and not made.
    EXPECT_EQ(kit::KitDirectory(env.root, "kit/x", false, &dir), B_ENTRY_NOT_FOUND);
    // With create true, the missing folders of the base path are made as well, not just "kit/x".
    ASSERT_EQ(kit::KitDirectory(env.root + "/new/base", "kit/x", true, &dir), B_OK);
    EXPECT_EQ(dir, env.root + "/new/base/kit/x");
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // Loosened by someone: made private again.
    chmod((env.root + "/new/base/kit").c_str(), 0777);
    // The loosened folder is "kit", the parent of the one asked for: every kit folder on the way
    // is checked, and put right even when create is false.
    ASSERT_EQ(kit::KitDirectory(env.root + "/new/base", "kit/x", false, &dir), B_OK);
    ASSERT_EQ(stat((env.root + "/new/base/kit").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link in the kit folder's place, to a folder of the user's even.
    std::filesystem::create_directories(env.root + "/real/kit/x");
    ASSERT_EQ(symlink((env.root + "/real/kit").c_str(), (env.root + "/linked").c_str()), 0);
    // The link is refused though it leads to the user's own folder and a folder "x" exists behind
    // it.
    EXPECT_EQ(kit::KitDirectory(env.root, "linked/x", true, &dir), B_PERMISSION_DENIED);
}

TEST(FileUtil, AKitFolderMadeByAnotherUserIsNotUsed)
{
    if (!OtherUser::Available())
        GTEST_SKIP() << "needs root, to run as another user";
    TempEnv env;
    chmod(env.root.c_str(), 0777); // a shared folder, as /tmp is
    const std::string base = env.root;
    // The function's result becomes the value Run returns: 0 if both folders were made, else 1.
    // Mode 0777 leaves them as open as the umask allows, so it is the owner that decides, not a
    // lack of access.
    ASSERT_EQ(OtherUser::Run([&] {
        return mkdir((base + "/kit").c_str(), 0777) == 0
                && mkdir((base + "/kit/x").c_str(), 0777) == 0
            ? 0
            : 1;
    }),
        0);
    std::string dir;
    EXPECT_EQ(kit::KitDirectory(base, "kit/x", true, &dir), B_PERMISSION_DENIED);
    chmod(env.root.c_str(), 0700);
}

TEST(FileUtil, ReadsOnlyRegularFilesOfTheUserAndNeverWaits)
{
    TempEnv env;
    const std::string file = env.root + "/file";
    std::ofstream(file) << "contents";
    chmod(file.c_str(), 0600);
    std::string bytes;
    ASSERT_EQ(kit::ReadWholeFile(file, 100, &bytes), B_OK);
    EXPECT_EQ(bytes, "contents");
    // The file has 8 bytes and the limit is 3: a file that is too long gives an error, not its
    // first 3 bytes.
    EXPECT_EQ(kit::ReadWholeFile(file, 3, &bytes), B_BAD_DATA);
    EXPECT_EQ(kit::ReadWholeFile(env.root + "/none", 100, &bytes), B_ENTRY_NOT_FOUND);
    ASSERT_EQ(symlink(file.c_str(), (env.root + "/link").c_str()), 0);
    EXPECT_EQ(kit::ReadWholeFile(env.root + "/link", 100, &bytes), B_NOT_ALLOWED);
    // A plain open for reading would wait here for a writer that never comes; the call has to
    // return at once with B_BAD_TYPE.
    ASSERT_EQ(mkfifo((env.root + "/fifo").c_str(), 0600), 0);
    EXPECT_EQ(kit::ReadWholeFile(env.root + "/fifo", 100, &bytes), B_BAD_TYPE);
    EXPECT_EQ(kit::ReadWholeFile(env.root, 100, &bytes), B_BAD_TYPE);
    // Mode 0622 adds write access for group and others; the owner can still read the file, so the
    // refusal is about who else could have changed it.
    chmod(file.c_str(), 0622);
    EXPECT_EQ(kit::ReadWholeFile(file, 100, &bytes), B_PERMISSION_DENIED) << "others may write it";
    chmod(file.c_str(), 0600);
    if (OtherUser::Available()) {
        // The -1 leaves the group alone. This comes last because the file is no longer the user's
        // own afterwards.
        ASSERT_EQ(chown(file.c_str(), OtherUser::Uid(), -1), 0);
        EXPECT_EQ(kit::ReadWholeFile(file, 100, &bytes), B_PERMISSION_DENIED) << "another user's";
    }
}

TEST(FileUtil, SetAsideNeverReplacesWhatWasSetAsideBefore)
{
    TempEnv env;
    const std::string file = env.root + "/store";
    // The same name is set aside twice: the first goes to ".damaged-1", and the second, finding
    // that taken, to ".damaged-2".
    for (const char* text : {"first", "second"}) {
        std::ofstream(file) << text;
        EXPECT_NE(kit::SetAside(file, "damaged"), "");
    }
    std::string bytes;
    std::ifstream(file + ".damaged-1") >> bytes;
    EXPECT_EQ(bytes, "first");
    std::ifstream(file + ".damaged-2") >> bytes;
    EXPECT_EQ(bytes, "second");
    // The file was moved away, not copied, so a third call finds nothing and returns an empty
    // name.
    EXPECT_EQ(kit::SetAside(file, "damaged"), "") << "nothing left to set aside";
}

TEST(FileUtil, TemporariesOfDeadProcessesAreRemoved)
{
    TempEnv env;
    const std::string file = env.root + "/store";
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    // Until the child is waited for, its process number stays in use; after this it names no
    // process.
    waitpid(dead, nullptr, 0);
    const std::string deadOne = file + ".new-" + std::to_string(dead);
    // The parent of the test program is another process that is still running.
    const std::string living = file + ".new-" + std::to_string(getppid());
    const std::string mine = file + ".new-" + std::to_string(getpid());
    // Begins with "store" too, but belongs to a file called "storex".
    const std::string other = file + "x.new-1";
    for (const std::string& name : {deadOne, living, mine, other})
        std::ofstream(name) << "half";
    // With true, the temporaries of running processes are spared; the later call with false takes
    // those too. The caller's own stays in both cases.
    kit::RemoveStaleTemporaries(file, true);
    EXPECT_NE(access(deadOne.c_str(), F_OK), 0);
    EXPECT_EQ(access(living.c_str(), F_OK), 0) << "may still be writing";
    kit::RemoveStaleTemporaries(file, false);
    EXPECT_NE(access(living.c_str(), F_OK), 0) << "the caller alone writes the file";
    EXPECT_EQ(access(mine.c_str(), F_OK), 0);
    EXPECT_EQ(access(other.c_str(), F_OK), 0) << "another file's";
}

} // namespace
