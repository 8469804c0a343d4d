// Points XDG_DATA_HOME and XDG_RUNTIME_DIR at fresh temporary folders for
// one test, so the roster and the sockets never touch the real ones.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

class TempEnv
{
public:
    TempEnv()
    {
        char pattern[] = "/tmp/kit-test-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/data");
        std::filesystem::create_directories(root + "/run");
        std::filesystem::permissions(root + "/run", std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/run").c_str(), 1);
    }
    ~TempEnv()
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string root;
};
