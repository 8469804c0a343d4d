// A file descriptor that closes itself: the one owner of an open file,
// socket or pipe end, so that no return path leaks it.
#pragma once

#include <unistd.h>

#include <utility>

namespace kit {

class UniqueFd
{
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : fd(fd)
    { }
    UniqueFd(UniqueFd&& o) noexcept
        : fd(o.release())
    { }
    UniqueFd& operator=(UniqueFd&& o) noexcept
    {
        reset(o.release());
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd; }
    explicit operator bool() const { return fd >= 0; }
    // Gives the descriptor up without closing it.
    int release() { return std::exchange(fd, -1); }
    void reset(int other = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = other;
    }
    // Closes now and tells whether close succeeded (a write's last error
    // can surface only here).
    bool Close() { return fd < 0 || ::close(std::exchange(fd, -1)) == 0; }

private:
    int fd = -1;
};

} // namespace kit
