// Real windows on an X11 display, through xcb.
#pragma once

#include "server/Server.h"

#include <memory>
#include <string>

namespace kit {

// Null (and why in error) when the display cannot be opened.
std::unique_ptr<Server> CreateX11Server(const char* display, std::string* error);

} // namespace kit
