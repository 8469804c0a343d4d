// Real windows through SDL2. Everything SDL runs on the server's own
// thread; other threads hand it commands and wait for them.
#pragma once

#include "server/Server.h"

#include <memory>
#include <string>

namespace kit {

// Null (and why in error) when SDL cannot reach a display.
std::unique_ptr<Server> CreateSdlServer(std::string* error);

} // namespace kit
