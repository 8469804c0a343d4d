#include "app/SingleLaunch.h"
#include "app/AppDefs.h"
#include "app/LocalSocket.h"
#include "app/Message.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// Handed to posix_spawn, so the setenv calls made by TempEnv and by the tests reach the children.
extern char** environ;

namespace {

constexpr int kSafetyMs = 10000; // only a net for a hang
// The string SingleLaunchApp gives to BApplication. Socket paths are built from it here, so the
// two must stay equal.
constexpr const char* kSignature = "application/x-vnd.kit-test-single";

// A started copy of SingleLaunchApp with its standard output on a pipe.
struct Process
{
    // Above 0 while there is a child to reap. Wait puts it back to -1, so the destructor does not
    // signal a pid that is already collected.
    pid_t pid = -1;
    int out = -1;
    std::string buffered;

    explicit Process(std::vector<std::string> args)
    {
        int fds[2];
        // Close-on-exec keeps both pipe ends out of the spawned programs, later copies included;
        // the duplicate made on descriptor 1 does not carry the flag and stays open.
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        args.insert(args.begin(), SINGLE_LAUNCH_APP);
        // Holds pointers into the strings of args, so it is filled after the insert, which may
        // move them.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid, SINGLE_LAUNCH_APP, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, read reports end of output once the child is gone;
        // left open, ReadLine would sit out the whole net.
        close(fds[1]);
        out = fds[0];
    }
    ~Process()
    {
        // Also runs when a failed ASSERT leaves the test early, so no copy outlives its test.
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        close(out);
    }
    // The next line of output; empty at end of output or after the net.
    std::string ReadLine()
    {
        for (;;) {
            size_t end = buffered.find('\n');
            if (end != std::string::npos) {
                // What follows the newline stays for the next call: if "argv one\nready\n" arrives
                // in one read, this call returns "argv one" and the next finds "ready" without
                // reading.
                std::string line = buffered.substr(0, end);
                buffered.erase(0, end + 1);
                return line;
            }
            pollfd p{out, POLLIN, 0};
            char chunk[256];
            // A timeout counts as 0 bytes, just like end of output, so both end in the empty
            // string.
            ssize_t n = poll(&p, 1, kSafetyMs) == 1 ? read(out, chunk, sizeof chunk) : 0;
            if (n <= 0)
                return {};
            buffered.append(chunk, size_t(n));
        }
    }
    // Exit status, or -1 if it did not end in time.
    int Wait()
    {
        // A pidfd turns readable when the process ends, which gives the wait a time limit that
        // waitpid lacks.
        int pidfd = int(syscall(SYS_pidfd_open, pid, 0));
        pollfd p{pidfd, POLLIN, 0};
        bool ended = pidfd >= 0 && poll(&p, 1, kSafetyMs) == 1;
        if (pidfd >= 0)
            close(pidfd);
        int status = 0;
        // After a timeout pid keeps its value, and the destructor still kills and reaps the child.
        if (!ended || waitpid(pid, &status, 0) != pid)
            return -1;
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

class SingleLaunchTest : public ::testing::Test
{
protected:
    // Being a fixture member, it outlives the locals of a test body: the children are gone before
    // their runtime folder is removed.
    TempEnv env;
};

TEST_F(SingleLaunchTest, SecondStartForwardsItsArgumentsAndExits)
{
    Process first({"one"});
    EXPECT_EQ(first.ReadLine(), "argv one"); // its own arguments come first
    ASSERT_EQ(first.ReadLine(), "ready");

    Process second({"hello", "world"});
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(second.ReadLine(), ""); // it never ran its loop
    EXPECT_EQ(first.ReadLine(), "argv hello world");

    // "quit" is forwarded like any other argument. The first copy acts on it; the third merely
    // delivers it and exits.
    Process third({"quit"});
    EXPECT_EQ(third.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "argv quit");
    EXPECT_EQ(first.Wait(), 0);

    // The socket goes with the running copy; the next start runs again.
    Process again({"quit"});
    EXPECT_EQ(again.ReadLine(), "argv quit");
    EXPECT_EQ(again.Wait(), 0);

    struct stat st;
    ASSERT_EQ(stat((env.root + "/run/kit").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Connections that send nothing hold no one up: a second start is taken
// while they still wait for their own deadline.
TEST_F(SingleLaunchTest, IdleConnectionsDelayNoSecondStart)
{
    Process first({});
    ASSERT_EQ(first.ReadLine(), "ready");
    std::string dir;
    ASSERT_EQ(kit::localsocket::SocketDirectory(&dir), B_OK);
    const std::string socket
        = kit::SingleLaunch::SocketPath(dir, kSignature, kit::SingleLaunch::DisplayName());
    std::vector<int> idle;
    for (int i = 0; i < 4; ++i) {
        // release() leaves the descriptor to the test, which holds the connection open until the
        // loop below closes it.
        idle.push_back(kit::localsocket::Connect(socket, 1000000).release());
        ASSERT_GE(idle.back(), 0);
    }
    Process second({"hello"});
    EXPECT_EQ(second.Wait(), 0);
    EXPECT_EQ(second.ReadLine(), "") << "it ran as a second copy";
    EXPECT_EQ(first.ReadLine(), "argv hello");
    for (int fd : idle) {
        char byte;
        // -1 means still open with nothing to read. A 0 would mean the running copy had already
        // dropped the idle connection.
        EXPECT_EQ(recv(fd, &byte, 1, MSG_DONTWAIT), -1) << "served only after the idle ones";
        close(fd);
    }
    Process quit({"quit"});
    EXPECT_EQ(quit.Wait(), 0);
}

// One copy per user and display: the screen number does not count, and the
// headless screen is a display of its own.
TEST_F(SingleLaunchTest, EachDisplayHasItsOwnCopy)
{
    // Puts both variables back even when an ASSERT returns early. One that was unset or empty
    // before ends up unset.
    struct Restore
    {
        std::string display = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
        std::string server = std::getenv("KIT_SERVER") ? std::getenv("KIT_SERVER") : "";
        ~Restore()
        {
            display.empty() ? unsetenv("DISPLAY") : setenv("DISPLAY", display.c_str(), 1);
            server.empty() ? unsetenv("KIT_SERVER") : setenv("KIT_SERVER", server.c_str(), 1);
        }
    } restore;
    unsetenv("KIT_SERVER");
    setenv("DISPLAY", ":91", 1);
    Process one({});
    ASSERT_EQ(one.ReadLine(), "ready");
    // A child copies the environment when it is spawned, so this change does not touch the copy
    // already running on :91.
    setenv("DISPLAY", ":92", 1);
    Process other({});
    EXPECT_EQ(other.ReadLine(), "ready") << "a copy on :91 kept :92 from starting";
    setenv("KIT_SERVER", "headless", 1);
    Process headless({});
    EXPECT_EQ(headless.ReadLine(), "ready") << "the headless screen is a display too";
    unsetenv("KIT_SERVER");
    // Screen 0 of display :91, so this start must find the copy named one.
    setenv("DISPLAY", ":91.0", 1);
    Process again({"again"});
    EXPECT_EQ(again.Wait(), 0);
    EXPECT_EQ(one.ReadLine(), "argv again");
}

TEST_F(SingleLaunchTest, AnotherUsersCallerIsRefused)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    Process first({});
    ASSERT_EQ(first.ReadLine(), "ready");
    // Open the way for the other user, so that only the uid check stands.
    std::string dir = env.root + "/run/kit";
    std::string socket = kit::SingleLaunch::SocketPath(dir, kSignature, "headless");
    chmod(env.root.c_str(), 0755);
    chmod((env.root + "/run").c_str(), 0755);
    chmod(dir.c_str(), 0755);
    chmod(socket.c_str(), 0777);
    pid_t child = fork();
    if (child == 0) {
        // The group goes first: once the user id is given up, the process may no longer change its
        // group.
        if (setgid(65534) != 0 || setuid(65534) != 0)
            _exit(2);
        BMessage argv(B_ARGV_RECEIVED);
        argv.AddString("argv", "intruder");
        // 0 means refused, 1 taken, 2 that the user could not be switched. _exit skips
        // destructors, which would otherwise remove the parent's temporary folder.
        _exit(kit::SingleLaunch::Send(socket, argv) == B_OK ? 1 : 0);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other user's message was taken";

    Process closer({"quit"});
    EXPECT_EQ(closer.Wait(), 0);
    EXPECT_EQ(first.ReadLine(), "argv quit"); // nothing from the intruder before it
    EXPECT_EQ(first.Wait(), 0);
}

TEST_F(SingleLaunchTest, SocketFolderIsMadePrivateAndMustBeOurs)
{
    std::string path;
    std::string dir = env.root + "/run/kit";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    ASSERT_EQ(kit::localsocket::SocketDirectory(&path), B_OK);
    EXPECT_EQ(path, dir);
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u); // tightened

    // A symbolic link in its place (to a folder someone else chose) is refused.
    rmdir(dir.c_str());
    // The link leads to a folder of the same user, so the refusal must come from its being a link
    // and not from the owner.
    ASSERT_EQ(symlink(env.root.c_str(), dir.c_str()), 0);
    EXPECT_EQ(kit::localsocket::SocketDirectory(&path), B_PERMISSION_DENIED);

    // Without XDG_RUNTIME_DIR: /tmp/kit-<uid>, ours and 0700.
    unsetenv("XDG_RUNTIME_DIR");
    ASSERT_EQ(kit::localsocket::SocketDirectory(&path), B_OK);
    EXPECT_EQ(path, "/tmp/kit-" + std::to_string(getuid()));
    // lstat does not follow links, so a link at this path would fail the directory check.
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, getuid());
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Start in a child that is not root (nobody, when the test runs as root),
// with XDG_RUNTIME_DIR set to runtime: what it printed on stderr, and its
// outcome (-1 when it did not end well).
std::string StartAsNonRoot(const std::string& runtime, int* outcome)
{
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], 2);
        if (getuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(100);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        kit::SingleLaunch launch(kSignature);
        const auto got = launch.Start(BMessage(B_ARGV_RECEIVED), [](BMessage&&) {});
        fflush(stderr);
        _exit(int(got));
    }
    close(fds[1]);
    std::string said;
    char chunk[256];
    for (ssize_t n; (n = read(fds[0], chunk, sizeof chunk)) > 0;)
        said.append(chunk, size_t(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    *outcome = WIFEXITED(status) && WEXITSTATUS(status) < 100 ? WEXITSTATUS(status) : -1;
    return said;
}

// Where single launch cannot work it says so, in one line, and the copy
// runs alone. Run as a user who is not root, so that modes count.
TEST_F(SingleLaunchTest, AFolderItCannotUseIsReported)
{
    const uid_t user = getuid() == 0 ? 65534 : getuid();
    auto folder = [&](const std::string& path, mode_t mode) {
        EXPECT_EQ(mkdir(path.c_str(), mode), 0) << path;
        EXPECT_EQ(chown(path.c_str(), user, gid_t(-1)), 0) << path;
        chmod(path.c_str(), mode);
        return path;
    };
    // Open the way down to the folders for the other user.
    chmod(env.root.c_str(), 0755);
    std::string deep = env.root;
    while (deep.size() < 120)
        deep = folder(deep + "/" + std::string(40, 'd'), 0755);
    const std::string file = env.root + "/plain-file";
    close(open(file.c_str(), O_CREAT | O_WRONLY, 0644));
    struct
    {
        const char* name;
        std::string runtime;
        const char* why;
    } const cases[] = {
        {"read-only", folder(env.root + "/read-only", 0500), "no private folder"},
        {"another user's", "/", "no private folder"},
        {"a file", file, "no private folder"},
        {"too long for a socket", folder(deep + "/run", 0700), "longer than the 107 bytes"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        int outcome = -2;
        const std::string said = StartAsNonRoot(k.runtime, &outcome);
        EXPECT_EQ(outcome, int(kit::SingleLaunch::Outcome::Alone)) << said;
        EXPECT_NE(said.find("single launch is off: "), std::string::npos) << said;
        EXPECT_NE(said.find(k.why), std::string::npos) << said;
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    }
}

TEST_F(SingleLaunchTest, LongSignaturesGetAHashedSocketName)
{
    std::string sig = "application/" + std::string(200, 'x');
    std::string path = kit::SingleLaunch::SocketPath("/run/user/1000/kit", sig.c_str(), ":0");
    // A Unix socket address on Linux has 108 bytes for the path with its ending zero. The
    // signature alone is 12 + 200 = 212 characters.
    EXPECT_LT(path.size(), 108u);
    EXPECT_EQ(path.rfind("/run/user/1000/kit/sig-", 0), 0u);
    // Signatures that differ in the last character alone need different sockets; merely cutting
    // the name short would merge them.
    EXPECT_NE(path, kit::SingleLaunch::SocketPath("/run/user/1000/kit", (sig + "y").c_str(), ":0"));
}

} // namespace
