// A window with a menu bar for the end-to-end menu case:
//   MenuProbe
// File holds Green, Red and Sub > Blue; choosing one paints the window's
// view in that colour. Prints where the title and items will be on screen
// ("title X Y", "item NAME X Y", "sub NAME X Y"), then "ready".
#include "app/Application.h"
#include "app/Message.h"
#include "interface/Menu.h"
#include "interface/MenuBar.h"
#include "interface/MenuItem.h"
#include "interface/Window.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr uint32 kPaint = 'pant';

class PaintView : public BView
{
public:
    explicit PaintView(BRect frame)
        : BView(frame, "paint", B_FOLLOW_ALL_SIDES, B_WILL_DRAW)
    {
        SetViewColor(255, 255, 255);
    }
    void Paint(rgb_color c)
    {
        SetViewColor(c);
        Invalidate();
    }
};

class MenuWindow : public BWindow
{
public:
    MenuWindow()
        : BWindow(BRect(300, 300, 499, 449), "e2e menus", B_TITLED_WINDOW, B_NOT_RESIZABLE)
    {
        bar = new BMenuBar(BRect(0, 0, 10, 10), "menubar");
        file = new BMenu("File");
        file->AddItem(Paint("Green", {0, 255, 0, 255}));
        file->AddItem(Paint("Red", {255, 0, 0, 255}));
        sub = new BMenu("Sub");
        sub->AddItem(Paint("Blue", {0, 0, 255, 255}));
        file->AddItem(sub);
        bar->AddItem(file);
        AddChild(bar);
        view = new PaintView(BRect(0, 20, 199, 149));
        AddChild(view);
    }
    BMenuItem* Paint(const char* label, rgb_color c)
    {
        auto* m = new BMessage(kPaint);
        m->AddInt32("color", (c.red << 16) | (c.green << 8) | c.blue);
        return new BMenuItem(label, m);
    }
    void MessageReceived(BMessage* m) override
    {
        int32 c = 0;
        if (m->what == kPaint && m->FindInt32("color", &c) == B_OK) {
            view->Paint({uint8(c >> 16), uint8(c >> 8), uint8(c), 255});
            return;
        }
        BWindow::MessageReceived(m);
    }
    // Where the title and the items will be: the menu opens under its
    // title, a submenu beside its parent, at the first item's height.
    void PrintPlaces()
    {
        Lock();
        BRect title = bar->ConvertToScreen(bar->ItemAt(0)->Frame());
        std::printf("title %d %d\n", Mid(title.left, title.right), Mid(title.top, title.bottom));
        float w, h;
        file->GetPreferredSize(&w, &h);
        BPoint origin(title.left, title.bottom + 1);
        for (int32 i = 0; i < file->CountItems(); i++) {
            BRect r = file->ItemAt(i)->Frame().OffsetByCopy(origin.x, origin.y);
            std::printf("item %s %d %d\n", file->ItemAt(i)->Label(), Mid(r.left, r.right),
                Mid(r.top, r.bottom));
        }
        BRect subItem = file->ItemAt(2)->Frame().OffsetByCopy(origin.x, origin.y);
        BPoint subOrigin(origin.x + w, subItem.top - 1);
        sub->GetPreferredSize(nullptr, nullptr);
        BRect blue = sub->ItemAt(0)->Frame().OffsetByCopy(subOrigin.x, subOrigin.y);
        std::printf("sub Blue %d %d\n", Mid(blue.left, blue.right), Mid(blue.top, blue.bottom));
        std::printf("ready\n");
        std::fflush(stdout);
        Unlock();
    }
    static int Mid(float a, float b) { return int(std::floor((a + b) / 2)); }

    BMenuBar* bar;
    BMenu* file;
    BMenu* sub;
    PaintView* view;
};

class ProbeApp : public BApplication
{
public:
    ProbeApp()
        : BApplication("application/x-vnd.kit-e2e-menus")
    { }
    void ReadyToRun() override
    {
        auto* window = new MenuWindow();
        window->Show();
        window->PrintPlaces();
    }
};

} // namespace

int main()
{
    ProbeApp app;
    app.Run();
    return 0;
}
