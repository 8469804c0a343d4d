#include "server/SdlServer.h"

namespace kit {

std::unique_ptr<Server> CreateSdlServer(std::string* error)
{
    *error = "not built yet";
    return nullptr;
}

} // namespace kit
