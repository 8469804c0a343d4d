// A replicant host's view of the edition libraries: this program links
// only the kit, loads both editions by signature as a host would, and
// rebuilds their CalendarViews from archives.
#include "TempEnv.h"

#include "app/Archivable.h"
#include "app/Message.h"
#include "app/Roster.h"
#include "interface/View.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// The library is the path handed to the roster and to dlopen, the signature is what an archive's
// "add_on" field carries, and className is the second "class" entry, the one that differs between
// the editions.
struct Edition
{
    const char* library;
    const char* signature;
    const char* className;
};

const Edition kVeldari
    = {VELDARI_LIBRARY, "application/x-vnd.Vantuk-Veldari203x86R4", "CalendarViewJ"};
const Edition kCalendar
    = {CALENDAR_LIBRARY, "application/x-vnd.Vantuk-Calendar203x86R4", "CalendarView"};

class ReplicantHost : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A roster of this test's own.
        env = std::make_unique<TempEnv>();
        // The signatures must be registered before a test calls Rebuild, because an archive names
        // its library only by signature. A failed registration ends the setup here, leaving later
        // editions unregistered.
        for (const Edition* e : {&kVeldari, &kCalendar})
            ASSERT_EQ(kit::RegisterSignature(e->signature, e->library), B_OK);
    }
    static void TearDownTestSuite() { env.reset(); }

    // An archive as a dragged-out view of the edition would carry it.
    static BMessage ArchiveFor(const Edition& e, int32 month, int32 year)
    {
        BMessage archive;
        archive.AddRect("_frame", BRect(0, 0, 200, 180));
        archive.AddString("_name", "CalendarView");
        archive.AddInt32("_resize_mode", 0);
        // The order of the two "class" entries matters: index 0 is the same for both editions,
        // index 1 tells them apart, and the tests read and replace index 1.
        archive.AddString("class", "CalendarView");
        archive.AddString("class", e.className);
        archive.AddString("add_on", e.signature);
        archive.AddInt32("month", month);
        archive.AddInt32("year", year);
        archive.AddBool("showHolidays", true);
        archive.AddBool("thisYearMonth", false);
        return archive;
    }

    // The caller owns the result, which is null when no object could be made from the archive.
    static std::unique_ptr<BArchivable> Rebuild(BMessage* archive)
    {
        return std::unique_ptr<BArchivable>(instantiate_object(archive));
    }

    static inline std::unique_ptr<TempEnv> env;
};

} // namespace

TEST_F(ReplicantHost, ExportsCalendarViewByName)
{
    for (const Edition* e : {&kVeldari, &kCalendar}) {
        SCOPED_TRACE(e->library);
        // RTLD_NOW resolves the library's undefined functions at load, so a missing one fails here
        // and not at a later call; RTLD_LOCAL keeps one edition's symbols from serving the other.
        void* image = dlopen(e->library, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(image, nullptr) << dlerror();
        // The mangled names are CalendarView::Instantiate(BMessage*), then the class's type
        // information and its vtable. A change to the class name or the parameter type changes
        // these strings.
        EXPECT_NE(dlsym(image, "_ZN12CalendarView11InstantiateEP8BMessage"), nullptr);
        EXPECT_NE(dlsym(image, "_ZTI12CalendarView"), nullptr);
        EXPECT_NE(dlsym(image, "_ZTV12CalendarView"), nullptr);
        dlclose(image);
    }
}

TEST_F(ReplicantHost, RebuildsBothEditionsSideBySide)
{
    BMessage ja = ArchiveFor(kVeldari, 6, 1999);
    BMessage en = ArchiveFor(kCalendar, 7, 2001);
    // Both objects stay alive to the end of the test, so the two images have to coexist in one
    // process.
    auto japanese = Rebuild(&ja);
    auto english = Rebuild(&en);
    ASSERT_NE(japanese, nullptr);
    ASSERT_NE(english, nullptr);
    // Two classes of the same name, one from each image (the type
    // information compares equal by name, but is each image's own).
    EXPECT_NE(&typeid(*japanese), &typeid(*english));

    // Each writes its own edition's archive again.
    const struct
    {
        BArchivable* view;
        const Edition& edition;
        int32 month;
    } cases[] = {{japanese.get(), kVeldari, 6}, {english.get(), kCalendar, 7}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edition.className);
        auto* view = dynamic_cast<BView*>(c.view);
        ASSERT_NE(view, nullptr);
        // The 0 comes from "_resize_mode" in ArchiveFor, which shows that the base view's fields
        // are restored too.
        EXPECT_EQ(view->ResizingMode(), 0u);
        EXPECT_NE(view->FindView("Timer"), nullptr);
        BMessage again;
        EXPECT_EQ(c.view->Archive(&again), B_OK);
        const char* text = nullptr;
        ASSERT_EQ(again.FindString("class", 1, &text), B_OK);
        EXPECT_STREQ(text, c.edition.className);
        ASSERT_EQ(again.FindString("add_on", &text), B_OK);
        EXPECT_STREQ(text, c.edition.signature);
        int32 month = 0;
        EXPECT_EQ(again.FindInt32("month", &month), B_OK);
        EXPECT_EQ(month, c.month);
        // The archive just written has to be complete enough to build a view from in its turn.
        auto rebuilt = Rebuild(&again);
        EXPECT_NE(rebuilt, nullptr);
    }
}

TEST_F(ReplicantHost, TheJapaneseEditionRefusesAnEnglishArchive)
{
    BMessage english = ArchiveFor(kCalendar, 6, 1999);
    english.ReplaceString("class", 1, "CalendarView");
    // Both "class" entries now read "CalendarView", with no "CalendarViewJ" among them, while the
    // signature leads to the Japanese library.
    english.ReplaceString("add_on", kVeldari.signature);
    EXPECT_EQ(Rebuild(&english), nullptr);

    // Only "add_on" changes between the two attempts, so the success here ties the refusal above
    // to the edition asked and not to a malformed archive.
    english.ReplaceString("add_on", kCalendar.signature);
    EXPECT_NE(Rebuild(&english), nullptr);
}
