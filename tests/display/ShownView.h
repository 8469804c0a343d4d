// Test helper: shows a view in a headless window at a known place on the
// virtual screen and reads the pixels it drew, in the view's coordinates.
#pragma once

#include "Waiting.h"

#include "interface/Headless.h"
#include "interface/View.h"
#include "interface/Window.h"
#include "support/GraphicsDefs.h"

#include <cmath>
#include <ostream>

class ShownView
{
public:
    static constexpr float kLeft = 40;
    static constexpr float kTop = 40;

    // Takes the view; the window owns it from here on.
    explicit ShownView(BView* view, BRect windowFrame = BRect())
        : view(view)
    {
        BRect frame = windowFrame.IsValid() ? windowFrame : view->Frame();
        frame.OffsetTo(kLeft, kTop);
        window = new BWindow(frame, "display test", B_TITLED_WINDOW, B_NOT_ZOOMABLE);
        window->Lock();
        window->AddChild(view);
        window->Unlock();
        window->Show();
        kit::headless::WaitIdle();
    }

    ~ShownView()
    {
        window->Lock();
        window->Quit();
    }

    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;

    // Runs f in this thread with the window locked, then waits until the
    // window has put what it drew on screen.
    template <class F> void Locked(F f)
    {
        WithLock(window, f);
        kit::headless::WaitIdle();
    }

    // The pixel at a point of the view, rounded as the kit rounds.
    rgb_color Pixel(float x, float y) const
    {
        const BPoint where = view->ConvertToScreen(BPoint(x, y));
        return kit::headless::Pixel(static_cast<int>(std::floor(where.x + 0.5f)),
            static_cast<int>(std::floor(where.y + 0.5f)));
    }

    BView* view;
    BWindow* window;
};

// What a small area of the screen shows: nothing but white, or text in one
// of the grid's colours, or some other colour.
enum class Ink { White, Black, Red, Blue, Other };

inline bool IsRed(rgb_color c)
{
    return c.red > 160 && c.green < 90 && c.blue < 90;
}

inline bool IsBlue(rgb_color c)
{
    return c.blue > 160 && c.red < 90 && c.green < 90;
}

inline bool IsDark(rgb_color c)
{
    return c.red < 90 && c.green < 90 && c.blue < 90;
}

inline bool IsWhite(rgb_color c)
{
    return c.red == 255 && c.green == 255 && c.blue == 255;
}

inline std::ostream& operator<<(std::ostream& out, Ink ink)
{
    const char* names[] = {"white", "black", "red", "blue", "other"};
    return out << names[static_cast<int>(ink)];
}

// The ink found in the area (view coordinates, edges included).
inline Ink InkIn(const ShownView& shown, BRect area)
{
    bool red = false, blue = false, dark = false, other = false;
    for (float y = area.top; y <= area.bottom; y++) {
        for (float x = area.left; x <= area.right; x++) {
            const rgb_color c = shown.Pixel(x, y);
            if (IsWhite(c))
                continue;
            if (IsRed(c))
                red = true;
            else if (IsBlue(c))
                blue = true;
            else if (IsDark(c))
                dark = true;
            else
                other = true;
        }
    }
    if (red)
        return Ink::Red;
    if (blue)
        return Ink::Blue;
    if (dark)
        return Ink::Black;
    return other ? Ink::Other : Ink::White;
}
