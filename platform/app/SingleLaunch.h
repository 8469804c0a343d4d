// Single launch across processes: the first copy of an application on a
// display holds a lock file and listens on a Unix socket named after its
// signature and that display; a later copy on the same display finds the
// lock taken and sends its arguments over the socket. Copies on different
// displays (the headless screen counts as one) do not meet.
//
// The sockets live in localsocket::SocketDirectory. The listener checks
// each caller's uid (SO_PEERCRED) and drops callers of any other user.
#pragma once

#include "app/LocalSocket.h"
#include "app/Message.h"

#include <functional>
#include <string>

namespace kit {

class SingleLaunch
{
public:
    enum class Outcome {
        Serving,   // this is the first copy; forwarded arguments arrive via deliver
        Forwarded, // a running copy took the arguments
        Alone,     // neither was possible: run as an independent copy
    };

    explicit SingleLaunch(const char* signature);
    // Stops listening and removes the socket.
    ~SingleLaunch();

    // deliver runs on the listener's thread. With listenNow false a first
    // copy holds the lock but listens only once Listen is called: a later
    // start waits for that (or for this copy to end) and is not handed to
    // a copy that shows nothing yet.
    Outcome Start(
        const BMessage& arguments, std::function<void(BMessage&&)> deliver, bool listenNow = true);
    void Listen();

    // The socket a signature's running copy on display listens on.
    static std::string SocketPath(
        const std::string& directory, const char* signature, const std::string& display);
    // The display this process will show its windows on, as it names the
    // socket: "headless" when KIT_SERVER=headless or $DISPLAY is unset,
    // else $DISPLAY without its screen number (":0.1" is ":0").
    static std::string DisplayName();

    // Sends one message to the copy listening on socketPath and waits for
    // its acknowledgement.
    static status_t Send(const std::string& socketPath, const BMessage& message);

private:
    void Serve(int connection);

    std::string signature;
    std::string socketPath;
    int lockFd = -1;
    std::function<void(BMessage&&)> deliver;
    localsocket::Listener listener;
};

} // namespace kit
