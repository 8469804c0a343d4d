#include "app/Archivable.h"

#include "app/Message.h"
#include "app/Roster.h"

#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <string>
#include <typeinfo>

namespace {

std::string Demangle(const std::type_info& type)
{
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && name ? name : type.name();
    std::free(name);
    return result;
}

// "_ZN" + each component as length and name + "11InstantiateEP8BMessage":
// the symbol of static BArchivable* Name::Instantiate(BMessage*).
std::string InstantiateSymbol(const std::string& className)
{
    std::string symbol = "_ZN";
    size_t start = 0;
    for (;;) {
        size_t end = className.find("::", start);
        std::string part = className.substr(start, end - start);
        symbol += std::to_string(part.size()) + part;
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return symbol + "11InstantiateEP8BMessage";
}

// Images the kit has opened or found code in, by id. Kept open for the
// process's life: objects built from them may live as long.
struct ImageTable
{
    std::mutex mutex;
    std::map<std::string, image_id> byPath;
    image_id next = 1;

    image_id IdFor(const std::string& path)
    {
        std::lock_guard lock(mutex);
        auto [it, added] = byPath.emplace(path, next);
        if (added)
            next++;
        return it->second;
    }
};

ImageTable& Images()
{
    static ImageTable* table = new ImageTable;
    return *table;
}

} // namespace

BArchivable::BArchivable() = default;

BArchivable::BArchivable(BMessage* archive)
{ }

BArchivable::~BArchivable() = default;

status_t BArchivable::Archive(BMessage* into, bool deep) const
{
    if (!into)
        return B_BAD_VALUE;
    return into->AddString("class", Demangle(typeid(*this)).c_str());
}

BArchivable* BArchivable::Instantiate(BMessage* archive)
{
    return nullptr; // nothing to rebuild of the bare base
}

bool validate_instantiation(BMessage* archive, const char* className)
{
    if (!archive || !className)
        return false;
    const char* name;
    for (int32 i = 0; archive->FindString("class", i, &name) == B_OK; i++) {
        if (std::strcmp(name, className) == 0)
            return true;
    }
    return false;
}

instantiation_func find_instantiation_func(
    const char* className, const char* signature, image_id* id)
{
    if (id)
        *id = B_ERROR;
    if (!kit::IsValidClassName(className))
        return nullptr;
    std::string symbol = InstantiateSymbol(className);
    if (!signature || !signature[0]) {
        void* function = dlsym(RTLD_DEFAULT, symbol.c_str());
        Dl_info info;
        if (function && id && dladdr(function, &info) && info.dli_fname)
            *id = Images().IdFor(info.dli_fname);
        return reinterpret_cast<instantiation_func>(function);
    }
    std::string path;
    if (!kit::IsValidSignature(signature) || kit::ResolveSignature(signature, &path) != B_OK)
        return nullptr;
    // RTLD_LOCAL: the image's symbols do not leak into later lookups.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return nullptr;
    void* function = dlsym(handle, symbol.c_str());
    if (!function) {
        dlclose(handle);
        return nullptr;
    }
    if (id)
        *id = Images().IdFor(path);
    return reinterpret_cast<instantiation_func>(function);
}

instantiation_func find_instantiation_func(BMessage* archive, image_id* id)
{
    if (id)
        *id = B_ERROR;
    if (!archive)
        return nullptr;
    // An "add_on" that is not a string names no image we could trust.
    const char* signature = nullptr;
    if (archive->GetInfo("add_on", nullptr) == B_OK
        && archive->FindString("add_on", &signature) != B_OK)
        return nullptr;
    const char* className;
    for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
        if (instantiation_func function = find_instantiation_func(className, signature, id))
            return function;
    }
    return nullptr;
}

BArchivable* instantiate_object(BMessage* archive, image_id* id)
{
    instantiation_func function = find_instantiation_func(archive, id);
    return function ? function(archive) : nullptr;
}
