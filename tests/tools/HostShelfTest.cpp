// The Shelf program's memory: its store file and what its shelf saves and
// restores, including archives it cannot rebuild and a damaged file.
#include "HostShelf.h"
#include "ShelfStore.h"
#include "TempEnv.h"

#include "app/Message.h"
#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    missing.AddString("class", "ViewOfAProgramNotInstalled");
    contents.AddMessage("replicant", &missing);
    BMessage plain = ViewArchive(BRect(0, 0, 9, 9));
    contents.AddMessage("replicant", &plain);
    ASSERT_EQ(ShelfStore(path).Save(contents), B_OK);

    OpenHost();
    EXPECT_EQ(restored, 1);
    window->Lock();
    BMessage another = ViewArchive(BRect(50, 50, 59, 59));
    ASSERT_EQ(shelf->AddReplicant(&another), B_OK);
    window->Unlock();
    EXPECT_EQ(Saved(), 3) << "the one it could not rebuild stays in the file";
}

TEST_F(HostShelfTest, DamagedFileIsSetAsideAndTheShelfStartsEmpty)
{
    ASSERT_EQ(std::system(("mkdir -p '" + base + "/state/kit/Shelf'").c_str()), 0);
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a flattened message";
    }
    OpenHost();
    EXPECT_EQ(restored, 0);
    window->Lock();
    EXPECT_EQ(shelf->CountReplicants(), 0);
    window->Unlock();
    EXPECT_EQ(access((path + ".damaged").c_str(), F_OK), 0);
}

} // namespace
