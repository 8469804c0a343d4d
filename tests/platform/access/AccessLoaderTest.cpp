// The bridge to assistive technology is a module: mapped only where the
// session has a bus a screen reader could be on, and never when turned off.
#include "interface/Accessible.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

bool BridgeMapped()
{
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.find("libkit-access.so") != std::string::npos)
            return true;
    return false;
}

TEST(AccessLoaderTest, BridgeLoadsOnlyWhereASessionBusMayListen)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        const char* busAddress; // null: unset
        const char* noBridge;   // NO_AT_BRIDGE, null: unset
        bool mapped;
    };
    // A bus address nobody listens at: the module loads, asks, hears nothing.
    const Case cases[] = {
        {"no bus", nullptr, nullptr, false},
        {"turned off", "unix:path=/nonexistent/bus", "1", false},
        {"a bus", "unix:path=/nonexistent/bus", nullptr, true},
        {"a bus, NO_AT_BRIDGE not 1", "unix:path=/nonexistent/bus", "0", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EXIT(
            {
                if (c.busAddress)
                    setenv("DBUS_SESSION_BUS_ADDRESS", c.busAddress, 1);
                else
                    unsetenv("DBUS_SESSION_BUS_ADDRESS");
                if (c.noBridge)
                    setenv("NO_AT_BRIDGE", c.noBridge, 1);
                else
                    unsetenv("NO_AT_BRIDGE");
                // A runtime folder with no bus socket in it.
                setenv("XDG_RUNTIME_DIR", "/nonexistent", 1);
                kit::StartAccessibility();
                std::exit(BridgeMapped() ? 1 : 0);
            },
            testing::ExitedWithCode(c.mapped ? 1 : 0), "");
    }
}

} // namespace
