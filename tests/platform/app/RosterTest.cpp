/*
 * Registers copies of a test library under a signature and checks what the roster records, when it
 * refuses, and how it judges the file later. The path runs from RegisterSignature(), which writes
 * an entry file, through ReadRosterEntry(), which parses it, to CheckImage(), which compares the
 * entry with the file now on disk. The fixture's Verdict() joins the last two steps into one
 * string. Tests change the entry, the library or its folder between registering and judging. They
 * work below env.root, where the roster directory lies too.
 */
#include "app/Roster.h"
#include "app/ImageInfo.h"

#include "OtherUser.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

TEST(Roster, SignatureAndClassNameRules)
{
    // A signature needs exactly one slash with text on both sides, and the part after it may not
    // begin with a dot. A class name is made of identifiers joined by a double colon. That is why
    // "application" fails as the first and passes as the second.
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
    // The part after the slash alone is B_MIME_TYPE_LENGTH long, so the whole is over the limit by
    // the 12 characters of "application/".
    std::string longSignature = "application/" + std::string(B_MIME_TYPE_LENGTH, 'a');
    EXPECT_FALSE(kit::IsValidSignature(longSignature.c_str()));
}

namespace fs = std::filesystem;

// EntryFile() spells this signature out again, so the two must change together.
constexpr const char* kSig = "application/x-vnd.kit-roster";

class RosterFiles : public ::testing::Test
{
protected:
    // A copy of the test library in folder (made 0755 when missing).
    static std::string Library(const std::string& folder, const char* name = "libcopy.so")
    {
        fs::create_directories(folder);
        // The mode given at creation depends on the process umask, so it is set outright; a folder
        // writable by its group would be refused.
        chmod(folder.c_str(), 0755);
        const std::string path = folder + "/" + name;
        fs::copy_file(KIT_TEST_REPLICANT, path, fs::copy_options::overwrite_existing);
        return path;
    }
    static std::string EntryFile()
    {
        // The slash is written as %2F, so a signature becomes one file name and not a subfolder.
        return kit::RosterDirectory() + "/application%2Fx-vnd.kit-roster";
    }
    // The reason CheckImage gives for sig's entry, or "trusted".
    static std::string Verdict(const char* sig = kSig)
    {
        // An entry that cannot be read gives "no entry", which keeps a failed read apart from a
        // library that was read about and then refused.
        kit::RosterEntry entry;
        if (kit::ReadRosterEntry(sig, &entry) != B_OK)
            return "no entry";
        std::string why;
        return kit::CheckImage(entry, &why) == B_OK ? "trusted" : why;
    }

    // The roster directory is below this root, so the tests do not touch the user's own entries.
    TempEnv env{KIT_TEST_SCRATCH};
};

TEST_F(RosterFiles, RegisterRecordsTheFileAndWhatItProvides)
{
    std::string path;
    EXPECT_EQ(kit::ResolveSignature(kSig, &path), B_NAME_NOT_FOUND);
    const std::string one = Library(env.root + "/lib", "libOne.so");
    const std::string two = Library(env.root + "/lib", "libTwo.so");
    ASSERT_EQ(kit::RegisterSignature(kSig, one.c_str()), B_OK);
    // Registering again under the same signature succeeds and the later file wins; there is no
    // error for a duplicate.
    ASSERT_EQ(kit::RegisterSignature(kSig, two.c_str()), B_OK); // replaces
    kit::RosterEntry entry;
    ASSERT_EQ(kit::ReadRosterEntry(kSig, &entry), B_OK);
    EXPECT_EQ(entry.path, two);
    struct stat st;
    ASSERT_EQ(stat(two.c_str(), &st), 0);
    // Besides the path, the entry records which file was there, which is how a later swap under
    // the same name is noticed.
    EXPECT_TRUE(entry.file == kit::FileIdentity::Of(st));
    EXPECT_EQ(entry.classes, std::vector<std::string>{"TestReplicant"});
    // Built as the test is: a sanitizer build's library needs the same runtimes.
    EXPECT_EQ(entry.runtimes, kit::LoadedRuntimes());
    EXPECT_TRUE(entry.Provides("TestReplicant"));
    EXPECT_FALSE(entry.Provides("BView")) << "the kit's classes are not the library's";
    EXPECT_EQ(Verdict(), "trusted");
    ASSERT_EQ(kit::ResolveSignature(kSig, &path), B_OK);
    EXPECT_EQ(path, two);

    EXPECT_EQ(kit::RosterDirectory(), env.root + "/data/kit/signatures");
    ASSERT_EQ(stat(kit::RosterDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(kit::RegisterSignature(kSig, (env.root + "/none.so").c_str()), B_ENTRY_NOT_FOUND);
    std::ofstream(env.root + "/lib/text.so") << "no library";
    // With this mode the file passes the permission check, so the refusal comes from its content:
    // B_BAD_DATA and not B_NOT_ALLOWED.
    chmod((env.root + "/lib/text.so").c_str(), 0644);
    EXPECT_EQ(kit::RegisterSignature(kSig, (env.root + "/lib/text.so").c_str()), B_BAD_DATA);
    EXPECT_EQ(kit::RegisterSignature(kSig, "relative/lib.so"), B_BAD_VALUE);
    // The entry is a text file with the path on its first line, so a newline in the path would
    // read back as two lines.
    EXPECT_EQ(kit::RegisterSignature(kSig, "/a\nb"), B_BAD_VALUE);
    EXPECT_EQ(kit::RegisterSignature("bad", two.c_str()), B_BAD_VALUE);
    // A malformed signature is told apart from an unknown one, which gave B_NAME_NOT_FOUND above.
    EXPECT_EQ(kit::ResolveSignature("application/x/y", &path), B_BAD_VALUE);
}

TEST_F(RosterFiles, EntriesThatDoNotReadAsOneAreRefused)
{
    // Registering first creates the roster directory; writing the entry by hand below would fail
    // without it.
    ASSERT_EQ(kit::RegisterSignature(kSig, Library(env.root + "/lib").c_str()), B_OK);
    // The rows break the form one way at a time: the path must be absolute, a "file" line carries
    // five numbers, not six, and a "runtime" line must follow with a known value. The row with a
    // zero byte gives its length, since the string would otherwise end at the zero.
    const std::string contents[]
        = {"", "relative.so\n", "/a\n/b\n", std::string("/a\0b", 4), std::string(5000, '/'),
            "/a.so\n", // an older kit's entry: nothing says which file it was
            "/a.so\nfile 1 2 3 4 5\n", "/a.so\nruntime none\n",
            "/a.so\nfile 1 2 3 4 5 6\nruntime none\n", "/a.so\nfile 1 2 3 4 5\nruntime bogus\n",
            "/a.so\nfile 1 2 3 4 5\nruntime none\nclass ../x\n",
            "/a.so\nfile 1 2 3 4 5\nruntime none\nlibrary /b.so\n"};
    for (const std::string& content : contents) {
        SCOPED_TRACE(content.substr(0, 40));
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the read. It also creates the file if the previous read moved it away.
        std::ofstream(EntryFile(), std::ios::trunc) << content;
        kit::RosterEntry entry;
        EXPECT_EQ(kit::ReadRosterEntry(kSig, &entry), B_BAD_DATA);
    }
}

TEST_F(RosterFiles, AnEntryThatIsNoRegularFileIsSetAsideNotWaitedOn)
{
    ASSERT_EQ(kit::RegisterSignature(kSig, Library(env.root + "/lib").c_str()), B_OK);
    // mkfifo() fails on a name that exists, so the entry has to go first.
    ASSERT_EQ(unlink(EntryFile().c_str()), 0);
    ASSERT_EQ(mkfifo(EntryFile().c_str(), 0600), 0);
    kit::RosterEntry entry;
    // Opening a FIFO for reading normally waits for a writer, and none comes here, so a plain open
    // would hang the test.
    EXPECT_EQ(kit::ReadRosterEntry(kSig, &entry), B_BAD_DATA); // returns: no writer needed
    struct stat st;
    EXPECT_NE(lstat(EntryFile().c_str(), &st), 0);
    // lstat() looks at the name itself. The FIFO was renamed, not deleted, which leaves the
    // entry's name free for the registration below.
    ASSERT_EQ(lstat((EntryFile() + ".set-aside-1").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(kit::RegisterSignature(kSig, Library(env.root + "/lib").c_str()), B_OK);
    EXPECT_EQ(Verdict(), "trusted");
}

TEST_F(RosterFiles, TrustsOnlyTheRegisteredFileInFoldersNobodyElseWrites)
{
    struct Case
    {
        const char* what;
        std::function<void(const std::string& folder, const std::string& library)> change;
        // A part of the reason is enough, as the full text also holds paths that differ from run
        // to run.
        const char* verdict;
    } cases[] = {
        {"unchanged", [](auto&, auto&) {}, "trusted"},
        {"library writable by others", [](auto&, auto& lib) { chmod(lib.c_str(), 0646); },
            "may be written by others"},
        {"library writable by its group", [](auto&, auto& lib) { chmod(lib.c_str(), 0664); },
            "may be written by others"},
        {"folder writable by its group", [](auto& dir, auto&) { chmod(dir.c_str(), 0775); },
            "the folder"},
        {"folder everyone may write, sticky", [](auto& dir, auto&) { chmod(dir.c_str(), 01777); },
            "the folder"},
        {"replaced by another file",
            [](auto& dir, auto& lib) {
                // The other file is a copy with the same content, so equal bytes are not enough:
                // it must be the very file that was registered.
                Library(dir, "other.so");
                rename((dir + "/other.so").c_str(), lib.c_str());
            },
            "is not the file that was registered"},
        {"rewritten in place", [](auto&, auto& lib) { std::ofstream(lib, std::ios::app) << 'x'; },
            "is not the file that was registered"},
        {"a symbolic link now",
            [](auto& dir, auto& lib) {
                Library(dir, "other.so");
                // symlink() does not replace an existing name, so the library is removed first.
                // The link leads to a good copy, and is refused for being a link.
                unlink(lib.c_str());
                symlink((dir + "/other.so").c_str(), lib.c_str());
            },
            "is a symbolic link"},
        {"a FIFO now",
            [](auto&, auto& lib) {
                unlink(lib.c_str());
                mkfifo(lib.c_str(), 0600);
            },
            "is not a regular file"},
        {"gone", [](auto&, auto& lib) { unlink(lib.c_str()); }, "cannot be opened"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so a mode or file changed by one cannot decide the
        // verdict of the next.
        const std::string folder = env.root + "/case" + std::to_string(++n);
        const std::string library = Library(folder);
        // The same signature is used each time, so this replaces the previous case's entry and the
        // verdict is about this library.
        ASSERT_EQ(kit::RegisterSignature(kSig, library.c_str()), B_OK);
        c.change(folder, library);
        EXPECT_NE(Verdict().find(c.verdict), std::string::npos) << Verdict();
        chmod(folder.c_str(), 0755);
    }
}

TEST_F(RosterFiles, NoRegistrationWhereOthersMayWrite)
{
    const std::string folder = env.root + "/shared";
    const std::string library = Library(folder);
    // The folder is opened up after the library is copied, because Library() sets it to 0755.
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(kit::RegisterSignature(kSig, library.c_str()), B_NOT_ALLOWED);
    // A refused registration leaves no entry behind, not even one that CheckImage() would later
    // turn down.
    EXPECT_EQ(Verdict(), "no entry");
    chmod(folder.c_str(), 0755);
}

TEST_F(RosterFiles, AnotherUsersLibraryOrFolderIsNotTrusted)
{
    // Giving files to another user needs root, so without it the test is skipped rather than
    // failed.
    if (!OtherUser::Available())
        GTEST_SKIP() << "needs root, to give files to another user";
    const std::string folder = env.root + "/lib";
    const std::string library = Library(folder);
    ASSERT_EQ(kit::RegisterSignature(kSig, library.c_str()), B_OK);
    // The group argument of -1 leaves the group as it is, so only the owner changes.
    ASSERT_EQ(chown(library.c_str(), OtherUser::Uid(), -1), 0);
    EXPECT_NE(Verdict().find(library + " belongs to another user"), std::string::npos) << Verdict();
    // The library is given back before the folder is given away, so that just one of them has a
    // foreign owner at a time and the reason has to name the right one.
    ASSERT_EQ(chown(library.c_str(), getuid(), -1), 0);
    ASSERT_EQ(chown(folder.c_str(), OtherUser::Uid(), -1), 0);
    EXPECT_NE(
        Verdict().find("the folder " + folder + " belongs to another user"), std::string::npos)
        << Verdict();
    chown(folder.c_str(), getuid(), -1);
}

} // namespace
