// The Shelf program's memory: its store file and what its shelf saves and
// restores, including archives it cannot rebuild and a damaged file.
#include "HostShelf.h"
#include "OtherUser.h"
#include "ShelfStore.h"
#include "TempEnv.h"

#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Every test gets its own fixture, so OpenHost, CloseHost and Saved work on one store path under
// that test's temporary directory. Closing and opening again plays a restart of the program. A
// null window means no host is open, which lets TearDown close whatever a test left behind.
class HostShelfTest : public ::testing::Test
{
protected:
    void TearDown() override { CloseHost(); }

    HostShelf* OpenHost()
    {
        window = new BWindow(BRect(100, 100, 399, 299), "Shelf", B_TITLED_WINDOW, 0);
        window->Lock();
        auto* container = new BView(window->Bounds(), "ShelfView", B_FOLLOW_ALL_SIDES, 0);
        window->AddChild(container);
        shelf = new HostShelf(container, ShelfStore(path));
        restored = shelf->Restore();
        window->Unlock();
        return shelf;
    }
    void CloseHost()
    {
        if (window == nullptr)
            return;
        window->Lock();
        // The shelf goes first, while the window is still locked and the container view it was
        // built on still exists. Quit is the last use of the window, so no Unlock follows it.
        delete shelf;
        window->Quit();
        window = nullptr;
    }
    static BMessage ViewArchive(BRect frame)
    {
        BMessage archive;
        BView(frame, "plain", B_FOLLOW_NONE, 0).Archive(&archive, true);
        return archive;
    }
    static std::string ReadText(const std::string& file)
    {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // Counts through a new ShelfStore instead of asking the open shelf, so it shows what really
    // reached the file. FindMessage fails one past the last index: with two archives, 0 and 1 are
    // found, 2 is not, and the result is 2. A store that cannot be loaded gives -1, which tells it
    // from an empty one.
    int32 Saved()
    {
        BMessage contents;
        if (ShelfStore(path).Load(&contents) != B_OK)
            return -1;
        int32 n = 0;
        BMessage archive;
        while (contents.FindMessage("replicant", n, &archive) == B_OK)
            n++;
        return n;
    }

    // Members are initialised in the order they are declared, and base and path are built from
    // env.root, so env has to stay first.
    TempEnv env;
    const std::string base = env.root;
    const std::string path = base + "/state/kit/Shelf/replicants";
    BWindow* window = nullptr;
    HostShelf* shelf = nullptr;
    int32 restored = 0;
};

TEST_F(HostShelfTest, StoreRoundTripAndMissingFile)
{
    ShelfStore store(path);
    BMessage contents;
    EXPECT_EQ(store.Load(&contents), B_ENTRY_NOT_FOUND);
    contents.AddString("a", "b");
    ASSERT_EQ(store.Save(contents), B_OK);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask picks the group and other bits: 0600 & 077 is 0 and passes, while 0644 & 077 is 044
    // and would fail.
    EXPECT_EQ(info.st_mode & 077, 0u) << "private to the user";
    BMessage back;
    ASSERT_EQ(store.Load(&back), B_OK);
    const char* value = nullptr;
    EXPECT_EQ(back.FindString("a", &value), B_OK);
    EXPECT_STREQ(value, "b");
    EXPECT_NE(access((path + ".new-" + std::to_string(getpid())).c_str(), F_OK), 0)
        << "no temporary file left";
}

TEST_F(HostShelfTest, SavesOnEveryChangeAndRestoresWhereTheyWere)
{
    OpenHost();
    EXPECT_EQ(restored, 0);
    window->Lock();
    BMessage a = ViewArchive(BRect(10, 10, 59, 39));
    BMessage b = ViewArchive(BRect(100, 20, 139, 59));
    ASSERT_EQ(shelf->AddReplicant(&a), B_OK);
    EXPECT_EQ(Saved(), 1);
    ASSERT_EQ(shelf->AddReplicant(&b), B_OK);
    EXPECT_EQ(Saved(), 2);
    // The move has to save by itself. Closing writes nothing new, so the position checked after
    // reopening can only come from this step.
    shelf->MoveReplicant(shelf->ReplicantAt(1), BPoint(120, 30));
    window->Unlock();
    CloseHost();
    EXPECT_EQ(Saved(), 2) << "closing the window is no change";

    OpenHost();
    EXPECT_EQ(restored, 2);
    window->Lock();
    ASSERT_EQ(shelf->CountReplicants(), 2);
    EXPECT_EQ(shelf->ReplicantAt(1)->Frame().LeftTop(), BPoint(120, 30));
    ASSERT_EQ(shelf->DeleteReplicant(0), B_OK);
    window->Unlock();
    EXPECT_EQ(Saved(), 1);
}

TEST_F(HostShelfTest, KeepsWhatItCannotRebuildYet)
{
    BMessage contents;
    BMessage missing;
    // No library supplies this class, so the archive stays a mere message that Restore has to put
    // aside.
    missing.AddString("class", "ViewOfAProgramNotInstalled");
    contents.AddMessage("replicant", &missing);
    BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
    contents.AddMessage("replicant", &plain);
    ASSERT_EQ(ShelfStore(path).Save(contents), B_OK);

    OpenHost();
    EXPECT_EQ(restored, 1);
    window->Lock();
    BMessage another = ViewArchive(BRect(50, 50, 59, 59));
    // The add matters: Restore does not save, but a change rewrites the whole file from Contents.
    // That gives the two live replicants plus the one put aside, 2 + 1 = 3; without the unrestored
    // list the first change would lose it.
    ASSERT_EQ(shelf->AddReplicant(&another), B_OK);
    window->Unlock();
    EXPECT_EQ(Saved(), 3) << "the one it could not rebuild stays in the file";
}

TEST_F(HostShelfTest, EveryDamagedStoreIsKeptUnderItsOwnName)
{
    std::filesystem::create_directories(base + "/state/kit/Shelf");
    for (const char* damage : {"not a flattened message", "another damaged one"}) {
        // The temporary stream closes at the end of this statement, so the bytes are in the file
        // before the host opens it. In the second round this replaces the good store that the
        // first round saved, and that damage must get the next free number instead of overwriting
        // the first copy.
        std::ofstream(path, std::ios::binary) << damage;
        OpenHost();
        EXPECT_EQ(restored, 0);
        window->Lock();
        EXPECT_EQ(shelf->CountReplicants(), 0);
        BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
        ASSERT_EQ(shelf->AddReplicant(&plain), B_OK);
        window->Unlock();
        CloseHost();
        EXPECT_EQ(Saved(), 1) << "a fresh store after it";
    }
    EXPECT_EQ(ReadText(path + ".damaged-1"), "not a flattened message");
    EXPECT_EQ(ReadText(path + ".damaged-2"), "another damaged one");
}

TEST_F(HostShelfTest, AStoreThatIsNoRegularFileIsSetAsideNotWaitedOn)
{
    std::filesystem::create_directories(base + "/state/kit/Shelf");
    // A plain open for reading blocks on a FIFO until somebody opens it for writing, so a store
    // that did that would hang this test.
    ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
    OpenHost(); // returns: nobody writes the FIFO
    window->Lock();
    BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
    ASSERT_EQ(shelf->AddReplicant(&plain), B_OK);
    window->Unlock();
    EXPECT_EQ(Saved(), 1);
    struct stat info;
    ASSERT_EQ(lstat((path + ".damaged-1").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(HostShelfTest, ASymbolicLinkAsTheStoreIsNeverWrittenOver)
{
    BMessage contents;
    BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
    contents.AddMessage("replicant", &plain);
    const std::string elsewhere = base + "/elsewhere";
    // The link's target is a valid store with one replicant, so a restored count of 0 shows that
    // the link was not followed.
    ASSERT_EQ(ShelfStore(elsewhere).Save(contents), B_OK);
    const std::string before = ReadText(elsewhere);
    std::filesystem::create_directories(base + "/state/kit/Shelf");
    ASSERT_EQ(symlink(elsewhere.c_str(), path.c_str()), 0);
    OpenHost();
    EXPECT_EQ(restored, 0);
    window->Lock();
    BMessage another = ViewArchive(BRect(50, 50, 59, 59));
    // AcceptReplicant weighs only the size, and ReplicantsChanged returns nothing, so a store that
    // does not save cannot make the add fail.
    EXPECT_EQ(shelf->AddReplicant(&another), B_OK) << "it runs with what it has";
    window->Unlock();
    struct stat info;
    // lstat looks at the link itself; stat would follow it and report the regular file behind it.
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode)) << "replaced by a save";
    EXPECT_EQ(ReadText(elsewhere), before);
}

TEST_F(HostShelfTest, AnUnreadableStoreIsNeverWrittenOver)
{
    BMessage contents;
    BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
    contents.AddMessage("replicant", &plain);
    ASSERT_EQ(ShelfStore(path).Save(contents), B_OK);
    const std::string before = ReadText(path);
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    // Root reads any file: the Shelf runs as another user there.
    const bool root = geteuid() == 0;
    if (root && !OtherUser::Available())
        GTEST_SKIP() << "root, and no other user to be";
    const std::string store = path;
    // The result is a number so that the same check can run here or through OtherUser::Run: 0 is a
    // pass, 1 means Open or Saving answered wrongly, 2 means Save was not refused.
    auto run = [store] {
        ShelfStore shelfStore(store);
        BMessage found;
        if (shelfStore.Open(&found) != B_PERMISSION_DENIED || shelfStore.Saving())
            return 1;
        BMessage changed;
        changed.AddString("other", "contents");
        return shelfStore.Save(changed) == B_NOT_ALLOWED ? 0 : 2;
    };
    if (root) {
        const std::string owner = base + "/state";
        // The whole chain changes hands, so the other user can get through the directories and
        // owns the file. Mode 0 is then what denies the read, not a directory on the way.
        for (const std::string& p : {base, owner, owner + "/kit", owner + "/kit/Shelf", path})
            ASSERT_EQ(chown(p.c_str(), OtherUser::Uid(), -1), 0);
        EXPECT_EQ(OtherUser::Run(run), 0);
        for (const std::string& p : {base, owner, owner + "/kit", owner + "/kit/Shelf", path})
            chown(p.c_str(), 0, -1);
    } else {
        EXPECT_EQ(run(), 0);
    }
    // Without the mode back, an ordinary user's ReadText could not open the file to compare it.
    chmod(path.c_str(), 0600);
    EXPECT_EQ(ReadText(path), before);
}

TEST_F(HostShelfTest, RefusesAReplicantTheStoreCouldNotReadBack)
{
    // Each view below has a name of 9000 letters. Four names take 36000 bytes and five take 45000,
    // so at most four views fit and eight tries are sure to meet the refusal.
    constexpr size_t kLimit = 40000;
    auto bigView = [](int i) {
        BMessage archive;
        BView(BRect(i, i, i + 9, i + 9), std::string(9000, 'a' + i).c_str(), B_FOLLOW_NONE, 0)
            .Archive(&archive, true);
        return archive;
    };
    window = new BWindow(BRect(100, 100, 399, 299), "Shelf", B_TITLED_WINDOW, 0);
    window->Lock();
    auto* container = new BView(window->Bounds(), "ShelfView", B_FOLLOW_ALL_SIDES, 0);
    window->AddChild(container);
    shelf = new HostShelf(container, ShelfStore(path, kLimit));
    shelf->Restore();
    int32 added = 0;
    status_t status = B_OK;
    for (int i = 0; i < 8 && status == B_OK; i++) {
        BMessage archive = bigView(i);
        status = shelf->AddReplicant(&archive);
        if (status == B_OK)
            added++;
    }
    EXPECT_EQ(status, B_NO_MEMORY);
    // Rules out a shelf that refuses everything, which would pass the other checks with a count of
    // 0.
    EXPECT_GT(added, 0);
    EXPECT_EQ(shelf->CountReplicants(), added);
    window->Unlock();
    EXPECT_EQ(Saved(), added);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_LE(static_cast<size_t>(info.st_size), kLimit);

    // What is too large for the limit is not written at all.
    BMessage contents;
    for (int i = 0; i < 8; i++) {
        BMessage archive = bigView(i);
        contents.AddMessage("replicant", &archive);
    }
    // This goes to Save directly, past AcceptReplicant, so the store has to enforce the limit too.
    // The count after it shows that the earlier file still stands.
    EXPECT_EQ(ShelfStore(path, kLimit).Save(contents), B_NO_MEMORY);
    EXPECT_EQ(Saved(), added);
}

TEST_F(HostShelfTest, OneShelfPerStoreAndNoTemporariesOfTheDeadLeft)
{
    std::filesystem::create_directories(base + "/state/kit/Shelf");
    // A child that has ended and been waited for gives a process id that belonged to a real
    // process. Without the waitpid it would linger as a zombie, and its id would still count as in
    // use.
    const pid_t dead = fork();
    if (dead == 0)
        _exit(0);
    waitpid(dead, nullptr, 0);
    const std::string leftover = path + ".new-" + std::to_string(dead);
    std::ofstream(leftover) << "half a save";

    ShelfStore first(path);
    ASSERT_EQ(first.Lock(), B_OK);
    EXPECT_NE(access(leftover.c_str(), F_OK), 0);
    ShelfStore second(path);
    EXPECT_EQ(second.Lock(), B_BUSY);
    ShelfStore moved(std::move(first)); // the lock goes with it
    EXPECT_EQ(second.Lock(), B_BUSY);
    {
        // Destroying gone releases the lock. The moved-from first and moved are still in scope
        // when second succeeds, so they no longer hold it.
        ShelfStore gone(std::move(moved));
    }
    EXPECT_EQ(second.Lock(), B_OK);
}

} // namespace
