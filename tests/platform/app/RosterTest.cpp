#include "app/Roster.h"

#include "TempEnv.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

TEST(Roster, SignatureAndClassNameRules)
{
    struct Case
    {
        const char* text;
        bool signature;
        bool className;
    } cases[] = {
        {"application/x-vnd.Vantuk-Calendar203x86R4", true, false},
        {"application/x-vnd.Vantuk-Veldari203x86R4", true, false},
        {"text/plain+x_y", true, false},
        {"CalendarView", false, true},
        {"kit::Foo_2", false, true},
        {"_Under", false, true},
        {"", false, false},
        {"application", false, true},
        {"application/", false, false},
        {"/x-vnd.a", false, false},
        {"application/x/y", false, false},
        {"application/../../etc", false, false},
        {"application/.hidden", false, false},
        {"application/x vnd", false, false},
        {"application/x\nvnd", false, false},
        {"2Fast", false, false},
        {"a::", false, false},
        {"::a", false, false},
        {"a:::b", false, false},
        {"a:b", false, false},
        {"Foo<int>", false, false},
        {"Foo$", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kit::IsValidSignature(c.text), c.signature);
        EXPECT_EQ(kit::IsValidClassName(c.text), c.className);
    }
    EXPECT_FALSE(kit::IsValidSignature(nullptr));
    EXPECT_FALSE(kit::IsValidClassName(nullptr));
    std::string longSignature = "application/" + std::string(B_MIME_TYPE_LENGTH, 'a');
    EXPECT_FALSE(kit::IsValidSignature(longSignature.c_str()));
}

TEST(Roster, RegisterAndResolve)
{
    TempEnv env;
    const char* sig = "application/x-vnd.kit-roster";
    std::string path;
    EXPECT_EQ(kit::ResolveSignature(sig, &path), B_NAME_NOT_FOUND);
    ASSERT_EQ(kit::RegisterSignature(sig, "/opt/lib/libOne.so"), B_OK);
    ASSERT_EQ(kit::ResolveSignature(sig, &path), B_OK);
    EXPECT_EQ(path, "/opt/lib/libOne.so");
    ASSERT_EQ(kit::RegisterSignature(sig, "/opt/lib/libTwo.so"), B_OK); // replaces
    ASSERT_EQ(kit::ResolveSignature(sig, &path), B_OK);
    EXPECT_EQ(path, "/opt/lib/libTwo.so");

    std::string file = env.root + "/data/kit/signatures/application%2Fx-vnd.kit-roster";
    struct stat st;
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    EXPECT_EQ(kit::RosterDirectory(), env.root + "/data/kit/signatures");

    EXPECT_EQ(kit::RegisterSignature(sig, "relative/lib.so"), B_BAD_VALUE);
    EXPECT_EQ(kit::RegisterSignature(sig, "/a\nb"), B_BAD_VALUE);
    EXPECT_EQ(kit::RegisterSignature("bad", "/x.so"), B_BAD_VALUE);
    EXPECT_EQ(kit::ResolveSignature("application/x/y", &path), B_BAD_VALUE);

    // A roster file that does not hold one absolute path is refused.
    const std::string contents[]
        = {"", "relative.so\n", "/a\n/b\n", std::string("/a\0b", 4), std::string(5000, '/')};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.substr(0, 20));
        std::ofstream(file, std::ios::trunc) << content;
        EXPECT_EQ(kit::ResolveSignature(sig, &path), B_BAD_DATA);
    }
}

} // namespace
