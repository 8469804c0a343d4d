#include "interface/Screen.h"

#include "server/Server.h"

BScreen::BScreen(screen_id id)
    : valid(id.id == B_MAIN_SCREEN_ID.id)
{ }

BScreen::BScreen(BWindow*)
    : valid(true)
{ }

BRect BScreen::Frame() const
{
    return valid ? kit::Server::Get().ScreenFrame() : BRect();
}
