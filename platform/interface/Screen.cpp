/*
 * Answers the frame of the one main screen, converted from device pixels by the server's scale,
 * and shifts other frames to lie on a screen.
 */
#include "interface/Screen.h"

#include "server/DeviceScale.h"
#include "server/Server.h"

BScreen::BScreen(screen_id id)
    : valid(id.id == B_MAIN_SCREEN_ID.id)
{ }

BScreen::BScreen(BWindow*)
    : valid(true)
{ }

BRect BScreen::Frame() const
{
    if (!valid)
        return BRect();
    kit::Server& server = kit::Server::Get();
    const kit::DeviceMap m{server.Scale()};
    const BRect f = server.ScreenFrame(); // device pixels
    return BRect(float(m.Cell(kit::Px(f.left))), float(m.Cell(kit::Px(f.top))),
        float(m.Cell(kit::Px(f.right))), float(m.Cell(kit::Px(f.bottom))));
}

BRect BScreen::KeepWithin(BRect frame, BRect screen)
{
    if (!frame.IsValid() || !screen.IsValid())
        return frame;
    if (frame.right > screen.right)
        frame.OffsetBy(screen.right - frame.right, 0);
    if (frame.bottom > screen.bottom)
        frame.OffsetBy(0, screen.bottom - frame.bottom);
    // Tested last, so left and top win: on a screen of 0 to 99, a frame of 0 to 150 moves to -51,
    // then back to 0.
    if (frame.left < screen.left)
        frame.OffsetTo(screen.left, frame.top);
    if (frame.top < screen.top)
        frame.OffsetTo(frame.left, screen.top);
    return frame;
}
