// Runs part of a test as another user, "nobody", in a child process: the
// attacker of a case, or a victim without root's powers (root reads a file
// of mode 0000). Only root can become another user; a case that needs one
// skips itself otherwise (GTEST_SKIP after Available()).
#pragma once

#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

class OtherUser
{
public:
    // Whether this process can run code as nobody.
    static bool Available()
    {
        uid_t uid;
        gid_t gid;
        return geteuid() == 0 && Nobody(&uid, &gid);
    }
    static uid_t Uid()
    {
        uid_t uid = 0;
        gid_t gid = 0;
        Nobody(&uid, &gid);
        return uid;
    }
    // fn's answer, run as nobody in a child; -1 when that could not be done
    // or the child died.
    static int Run(const std::function<int()>& fn)
    {
        uid_t uid;
        gid_t gid;
        if (!Nobody(&uid, &gid))
            return -1;
        const pid_t child = fork();
        if (child < 0)
            return -1;
        if (child == 0) {
            if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0)
                _exit(255);
            _exit(fn() & 0xff);
        }
        int status = 0;
        if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
            return -1;
        return WEXITSTATUS(status) == 255 ? -1 : WEXITSTATUS(status);
    }

private:
    static bool Nobody(uid_t* uid, gid_t* gid)
    {
        const passwd* entry = getpwnam("nobody");
        if (entry == nullptr || entry->pw_uid == 0)
            return false;
        *uid = entry->pw_uid;
        *gid = entry->pw_gid;
        return true;
    }
};
