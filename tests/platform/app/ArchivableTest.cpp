/*
 * Checks the round trip of an object through a BMessage: archiving writes its class name,
 * validation compares that name, and instantiation turns the message back into an object. The
 * class may be in this process or in a library that a registered signature leads to. One fixture
 * registers the test library before each test and builds archives for it. A second one, derived
 * from it, works on copies of the library and uses a mark file to tell whether a copy was loaded,
 * so a refusal before loading differs visibly from one after it.
 */
#include "app/Archivable.h"
#include "app/Handler.h"
#include "app/ImageInfo.h"
#include "app/Message.h"
#include "app/Roster.h"

#include "OtherUser.h"
#include "TempEnv.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char* kAddOn = "application/x-vnd.kit-test-replicant";

namespace inner {
// Has no Archive of its own, so the name written for it has to come from the object's run-time
// type.
struct Nested : BArchivable
{
};
} // namespace inner

TEST(Archivable, ArchiveWritesTheMostDerivedClassName)
{
    struct Case
    {
        const BArchivable* object;
        const char* className;
    };
    BHandler handler("h");
    inner::Nested nested;
    // Both objects are archived through a BArchivable pointer. The expected name of the second is
    // fully qualified, with the unnamed namespace spelled the way the C++ demangler prints it.
    for (Case c :
        {Case{&handler, "BHandler"}, Case{&nested, "(anonymous namespace)::inner::Nested"}}) {
        BMessage archive;
        ASSERT_EQ(c.object->Archive(&archive), B_OK);
        const char* name;
        ASSERT_EQ(archive.FindString("class", &name), B_OK);
        EXPECT_STREQ(name, c.className);
    }
    EXPECT_EQ(handler.Archive(nullptr), B_BAD_VALUE);
}

// Two entries share the name "class". "CalendarViewJ" is the second, so looking only at the first
// would miss it; "CalendarViewX" begins with the first entry, so a prefix match would wrongly
// accept it.
TEST(Archivable, ValidateLooksAtEveryClassEntry)
{
    BMessage archive;
    archive.AddString("class", "CalendarView");
    archive.AddString("class", "CalendarViewJ");
    EXPECT_TRUE(validate_instantiation(&archive, "CalendarView"));
    EXPECT_TRUE(validate_instantiation(&archive, "CalendarViewJ"));
    EXPECT_FALSE(validate_instantiation(&archive, "CalendarViewX"));
    EXPECT_FALSE(validate_instantiation(nullptr, "CalendarView"));
    // The field exists but holds an int32, which must not count as a class name.
    BMessage wrongType;
    wrongType.AddInt32("class", 1);
    EXPECT_FALSE(validate_instantiation(&wrongType, "CalendarView"));
}

TEST(Archivable, ClassInThisProcessNeedsNoAddOn)
{
    BHandler handler("named");
    BMessage archive;
    handler.Archive(&archive);
    // Starts at -1 so that the check for a positive id shows the call filled it in.
    image_id id = -1;
    BArchivable* object = instantiate_object(&archive, &id);
    ASSERT_NE(object, nullptr);
    EXPECT_GT(id, 0);
    auto* rebuilt = dynamic_cast<BHandler*>(object);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_STREQ(rebuilt->Name(), "named");
    // The caller owns the rebuilt object; rebuilt points to the same one, so it is deleted once.
    delete object;
}

class Instantiation : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(kit::RegisterSignature(kAddOn, KIT_TEST_REPLICANT), B_OK); }
    // A null addOn leaves the field out, so a test can add one of another type. The value 42 is
    // what the rebuilt replicant must report; without a value the library's class refuses to
    // instantiate.
    static BMessage Archive(const char* className, const char* addOn)
    {
        BMessage archive;
        archive.AddString("class", className);
        if (addOn)
            archive.AddString("add_on", addOn);
        archive.AddInt32("value", 42);
        return archive;
    }
    TempEnv env{KIT_TEST_SCRATCH};
};

// Copies of the test library, each loaded afresh (another file), that
// leave a mark when they are loaded.
class LoadMarks : public Instantiation
{
protected:
    void SetUp() override
    {
        Instantiation::SetUp();
        // Has to be set before a copy is loaded, since the mark is left during loading.
        setenv("KIT_TEST_REPLICANT_MARK", mark.c_str(), 1);
    }
    void TearDown() override { unsetenv("KIT_TEST_REPLICANT_MARK"); }
    // Works once per folder: copy_file throws if the target exists. The explicit chmod makes the
    // folder's mode independent of the umask.
    std::string Copy(const std::string& folder)
    {
        std::filesystem::create_directories(folder);
        chmod(folder.c_str(), 0755);
        const std::string path = folder + "/libcopy.so";
        std::filesystem::copy_file(KIT_TEST_REPLICANT, path);
        return path;
    }
    bool Loaded() const { return access(mark.c_str(), F_OK) == 0; }

    static constexpr const char* kCopy = "application/x-vnd.kit-test-copy";
    // Uses env of the base class, which is constructed before this member.
    const std::string mark = env.root + "/loaded";
};

TEST_F(Instantiation, ThroughTheRosterAndARealLibrary)
{
    BMessage archive = Archive("TestReplicant", kAddOn);
    image_id id = -1;
    BArchivable* object = instantiate_object(&archive, &id);
    ASSERT_NE(object, nullptr);
    EXPECT_GT(id, 0);
    // The library was loaded RTLD_LOCAL: its symbols are not global, so
    // reach its helper through its own handle.
    void* library = dlopen(KIT_TEST_REPLICANT, RTLD_NOW | RTLD_NOLOAD);
    // RTLD_NOLOAD gives a handle only if the library is already loaded, so a non-null result shows
    // that instantiation loaded this very file.
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(dlsym(RTLD_DEFAULT, "TestReplicantValue"), nullptr);
    auto value = reinterpret_cast<int32 (*)(BArchivable*)>(dlsym(library, "TestReplicantValue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(object), 42);
    // Deleted before the handle is closed, because the object's destructor is code in the library.
    delete object;
    dlclose(library);
}

// Each archive departs from a working one in the class, the add_on or the value, and must give
// null.
TEST_F(Instantiation, RefusedCases)
{
    BMessage intAddOn = Archive("TestReplicant", nullptr);
    intAddOn.AddInt32("add_on", 7);
    BMessage noClass;
    noClass.AddString("add_on", kAddOn);
    struct Case
    {
        const char* what;
        BMessage archive;
    } cases[] = {
        {"class the library does not have", Archive("OtherReplicant", kAddOn)},
        {"Instantiate refuses (no value)",
            [] {
                BMessage m = Archive("TestReplicant", kAddOn);
                m.RemoveName("value");
                return m;
            }()},
        {"unknown signature", Archive("TestReplicant", "application/x-vnd.nobody-home")},
        {"signature with a second slash", Archive("TestReplicant", "application/x/../../etc")},
        {"signature with a path", Archive("TestReplicant", "/tmp/libevil.so")},
        {"class name with a path", Archive("../TestReplicant", kAddOn)},
        {"class name with a dot", Archive("Test.Replicant", kAddOn)},
        {"class name ending in ::", Archive("TestReplicant::", kAddOn)},
        {"add_on that is no string", intAddOn},
        {"no class at all", noClass},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(instantiate_object(&c.archive), nullptr);
    }
    EXPECT_EQ(instantiate_object(nullptr), nullptr);
}

TEST_F(LoadMarks, TheClassIsCheckedBeforeTheLibraryIsLoaded)
{
    ASSERT_EQ(kit::RegisterSignature(kCopy, Copy(env.root + "/lib").c_str()), B_OK);
    BMessage other = Archive("OtherReplicant", kCopy);
    EXPECT_EQ(instantiate_object(&other), nullptr);
    EXPECT_FALSE(Loaded()) << "its constructors ran for a class it does not have";
    // The same copy with a class it does have: the mark appearing now shows that its absence above
    // meant "not loaded".
    BMessage good = Archive("TestReplicant", kCopy);
    std::unique_ptr<BArchivable> object(instantiate_object(&good));
    EXPECT_NE(object, nullptr);
    EXPECT_TRUE(Loaded());
}

TEST_F(LoadMarks, AnotherUsersLibraryAtARegisteredPathIsNotRun)
{
    if (!OtherUser::Available())
        GTEST_SKIP() << "needs root, to run the attacker as another user";
    // Built in a folder everyone may write, then deleted: the entry stays.
    const std::string folder = env.root + "/shared";
    const std::string library = Copy(folder);
    // Registered while the file is still this user's own, so what is tested is the later use of
    // the entry, not the registration.
    ASSERT_EQ(kit::RegisterSignature(kCopy, library.c_str()), B_OK);
    ASSERT_EQ(unlink(library.c_str()), 0);
    ASSERT_EQ(chmod(folder.c_str(), 01777), 0);
    // The attacker puts a library of theirs there. The folders above it may
    // be closed to them (a checkout in a 0700 home): they are handed the
    // folder and the library open, as if they had reached them some other
    // way, so the case does not depend on where the tree lives.
    const int into = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int from = open(KIT_TEST_REPLICANT, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(into, 0);
    ASSERT_GE(from, 0);
    // The copy is made under the other user's id, so the new file belongs to them. O_EXCL makes it
    // fail if the old file were still there. The result is 0 only if every step worked.
    ASSERT_EQ(OtherUser::Run([&] {
        const int to = openat(into, "libcopy.so", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
        if (to < 0)
            return 1;
        char buffer[65536];
        ssize_t got;
        while ((got = read(from, buffer, sizeof buffer)) > 0)
            if (write(to, buffer, static_cast<size_t>(got)) != got)
                return 1;
        // The loop ends both at end of file (0) and on a read error (-1); only the first counts as
        // success.
        return got == 0 && close(to) == 0 ? 0 : 1;
    }),
        0);
    close(into);
    close(from);
    struct stat planted = {};
    // Without this check on the owner, a refusal below could have some other cause and prove
    // nothing about ownership.
    ASSERT_EQ(stat(library.c_str(), &planted), 0);
    ASSERT_EQ(planted.st_uid, OtherUser::Uid()) << "the planted library is the attacker's";
    BMessage archive = Archive("TestReplicant", kCopy);
    EXPECT_EQ(instantiate_object(&archive), nullptr);
    EXPECT_FALSE(Loaded()) << "the attacker's library ran in this process";
    chmod(folder.c_str(), 0755);
}

TEST_F(Instantiation, ALibraryNeedingAnotherSanitizerRuntimeIsRefusedNotFatal)
{
#ifndef KIT_TEST_REPLICANT_ASAN
    GTEST_SKIP() << "this build has a sanitizer, or no compiler that builds one in";
#else
    // With the runtime already in this program the library would have what it needs, and there
    // would be nothing to refuse.
    if (kit::LoadedRuntimes() & kit::kRuntimeAddress)
        GTEST_SKIP() << "this program has the runtime";
    constexpr const char* kSanitized = "application/x-vnd.kit-test-sanitized";
    ASSERT_EQ(kit::RegisterSignature(kSanitized, KIT_TEST_REPLICANT_ASAN), B_OK);
    BMessage archive = Archive("TestReplicant", kSanitized);
    std::string why;
    // Called directly because it can also hand back the reason as text, which shows that the
    // refusal is about the runtime and not, say, a missing class.
    EXPECT_EQ(find_instantiation_func(&archive, nullptr, &why), nullptr);
    EXPECT_NE(why.find("address sanitizer runtime"), std::string::npos) << why;
    EXPECT_EQ(instantiate_object(&archive), nullptr) << "and this process goes on";
#endif
}

} // namespace
