// Writes stored messages shaped like the archives and events the kit really
// makes, as seeds for the Unflatten fuzzer: make_unflatten_corpus <folder>.
#include "app/Message.h"

#include <cstdio>
#include <string>

namespace {

// Stores the flattened bytes with nothing added, since the fuzzer passes a file's whole content to
// Unflatten. An existing file of that name is replaced, and one that cannot be opened is skipped.
void Write(const std::string& folder, const char* name, const BMessage& message)
{
    std::string bytes;
    message.Flatten(&bytes);
    std::string path = folder + "/" + name;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

BMessage ViewArchive(const char* className, const char* name)
{
    BMessage view;
    view.AddString("class", className);
    view.AddString("_name", name);
    view.AddRect("_frame", BRect(0, 20, 200, 180));
    view.AddInt32("_resize_mode", 0x1234);
    view.AddInt32("_flags", 0x20000000);
    return view;
}

} // namespace

int main(int argc, char** argv)
{
    // Without an argument the seeds go into the current folder, which must already exist.
    std::string folder = argc > 1 ? argv[1] : ".";

    BMessage calendar = ViewArchive("CalendarView", "CalendarView");
    BMessage timer = ViewArchive("TimerView", "Timer");
    // A message inside a message, so that the fuzzer's walk also reaches its nested FindMessage.
    calendar.AddMessage("_views", &timer);
    // The same remove and add as in CalendarView::Archive, leaving a single value under the name.
    calendar.RemoveName("_resize_mode");
    calendar.AddInt32("_resize_mode", 0);
    // ViewArchive has already added a "class", so this name now holds two values, in order.
    calendar.AddString("class", "CalendarViewJ");
    calendar.AddString("add_on", "application/x-vnd.Vantuk-Veldari203x86R4");
    calendar.AddInt32("month", 6);
    calendar.AddInt32("year", 1999);
    calendar.AddBool("showHolidays", true);
    calendar.AddString("family", "Noto Sans CJK JP");
    calendar.AddString("style", "Bold");
    calendar.AddBool("thisYearMonth", false);
    // The signed forms of 255, 128 and 128, as CalendarView::Archive casts its colours.
    calendar.AddInt8("vc_red", -1);
    calendar.AddInt8("vc_green", -128);
    calendar.AddInt8("vc_blue", -128);
    Write(folder, "calendar-view-archive", calendar);

    BMessage mouse('_MDN');
    mouse.AddPoint("where", BPoint(12, 34));
    mouse.AddPoint("screen_where", BPoint(132, 74));
    mouse.AddInt32("buttons", 1);
    mouse.AddInt32("modifiers", 0);
    mouse.AddInt32("clicks", 2);
    mouse.AddInt64("when", 929000000000000);
    Write(folder, "mouse-down", mouse);

    BMessage key('_KYD');
    key.AddString("bytes", "\t");
    key.AddInt32("raw_char", 9);
    key.AddInt32("modifiers", 1);
    Write(folder, "key-down", key);

    BMessage args('_ARG');
    // Matches the three "argv" values below, which share one name in argument order, as the
    // application's own argument message does.
    args.AddInt32("argc", 3);
    args.AddString("argv", "/usr/bin/Calendar");
    args.AddString("argv", "1999");
    args.AddString("argv", "12");
    args.AddString("cwd", "/home/user");
    Write(folder, "argv-received", args);

    // Brings in value types the other seeds lack: pointers, floats, a 16-bit integer and raw data.
    BMessage menu('mmyy');
    // Stored as a bare address, so this seed's bytes can differ from run to run.
    menu.AddPointer("source", &menu);
    menu.AddPointer("window", &args);
    menu.AddFloat("f", 0.5f);
    menu.AddDouble("d", 1e300);
    menu.AddInt16("i16", -2);
    const char raw[] = {1, 2, 3, 4, 5};
    menu.AddData("raw", B_RAW_TYPE, raw, sizeof raw);
    Write(folder, "menu-command", menu);

    // A message with a code and no fields, the smallest of the seeds.
    Write(folder, "empty", BMessage('_QRQ'));
    return 0;
}
