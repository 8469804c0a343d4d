// Points XDG_DATA_HOME, XDG_RUNTIME_DIR and XDG_STATE_HOME at fresh
// temporary folders for one test, so the roster, the sockets and the saved
// shelves never touch the real ones; removes them again at the end. The
// folders go under /tmp, or under another folder given (one nobody else
// may write, for libraries the roster is to trust).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

class TempEnv
{
public:
    explicit TempEnv(const std::string& under = "/tmp")
    {
        std::string pattern = under + "/kit-test-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("no temporary folder for the test");
        root = pattern;
        std::filesystem::create_directories(Data());
        std::filesystem::create_directories(Runtime());
        std::filesystem::create_directories(State());
        std::filesystem::permissions(Runtime(), std::filesystem::perms::owner_all);
        setenv("XDG_DATA_HOME", Data().c_str(), 1);
        setenv("XDG_RUNTIME_DIR", Runtime().c_str(), 1);
        setenv("XDG_STATE_HOME", State().c_str(), 1);
    }

    ~TempEnv()
    {
        std::error_code error;
        std::filesystem::remove_all(root, error);
        if (error)
            ADD_FAILURE() << "could not remove " << root << ": " << error.message();
    }

    TempEnv(const TempEnv&) = delete;
    TempEnv& operator=(const TempEnv&) = delete;

    std::string Data() const { return root + "/data"; }
    std::string Runtime() const { return root + "/run"; }
    std::string State() const { return root + "/state"; }

    std::string root;
};
