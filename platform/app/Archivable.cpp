#include "app/Archivable.h"
#include "support/Locking.h"

#include "app/Message.h"
#include "app/Roster.h"

#include <cstdio>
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
    kit::Mutex mutex;
    std::map<std::string, image_id> byPath KIT_GUARDED_BY(mutex);
    image_id next KIT_GUARDED_BY(mutex) = 1;

    image_id IdFor(const std::string& path)
    {
        kit::MutexLock lock(mutex);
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

namespace {

// Why a lookup found nothing: B_BAD_VALUE for names no class or signature
// can have, B_NAME_NOT_FOUND when nothing is known, B_NOT_ALLOWED when the
// roster would not trust the library.
struct Refusal
{
    status_t status = B_NAME_NOT_FOUND;
    std::string why;
};

instantiation_func Refuse(Refusal* refusal, status_t status, std::string why)
{
    refusal->status = status;
    refusal->why = std::move(why);
    return nullptr;
}

// The lookup behind both find_instantiation_func forms.
instantiation_func FindInstantiate(
    const char* className, const char* signature, image_id* id, Refusal* refusal)
{
    if (id)
        *id = B_ERROR;
    if (!kit::IsValidClassName(className))
        return Refuse(refusal, B_BAD_VALUE, "the archive's class is no class name");
    const std::string noCode = std::string("no code builds the class ") + className;
    std::string symbol = InstantiateSymbol(className);
    if (!signature || !signature[0]) {
        void* function = dlsym(RTLD_DEFAULT, symbol.c_str());
        Dl_info info;
        if (!function)
            return Refuse(refusal, B_NAME_NOT_FOUND, noCode);
        if (id && dladdr(function, &info) && info.dli_fname)
            *id = Images().IdFor(info.dli_fname);
        return reinterpret_cast<instantiation_func>(function);
    }
    if (!kit::IsValidSignature(signature))
        return Refuse(refusal, B_BAD_VALUE, "its \"add_on\" is no signature");
    kit::RosterEntry entry;
    const status_t status = kit::ReadRosterEntry(signature, &entry);
    if (status != B_OK)
        return Refuse(refusal, B_NAME_NOT_FOUND,
            std::string(status == B_NAME_NOT_FOUND ? "no program is known for the signature "
                                                   : "the roster entry is damaged for ")
                + signature);
    // Decided before the library is opened: loading runs its constructors.
    if (!entry.Provides(className))
        return Refuse(refusal, B_NAME_NOT_FOUND, noCode);
    std::string why;
    if (kit::CheckImage(entry, &why) != B_OK)
        return Refuse(refusal, B_NOT_ALLOWED, why);
    // RTLD_LOCAL: the image's symbols do not leak into later lookups.
    void* handle = dlopen(entry.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return Refuse(refusal, B_NAME_NOT_FOUND, entry.path + " cannot be loaded");
    void* function = dlsym(handle, symbol.c_str());
    if (!function) {
        dlclose(handle);
        return Refuse(refusal, B_NAME_NOT_FOUND, noCode);
    }
    if (id)
        *id = Images().IdFor(entry.path);
    return reinterpret_cast<instantiation_func>(function);
}

// The reason goes to why when given; a library the roster would not trust
// is reported on stderr otherwise, as nobody else would tell.
instantiation_func Tell(const Refusal& refusal, std::string* why)
{
    if (why)
        *why = refusal.why;
    else if (refusal.status == B_NOT_ALLOWED)
        std::fprintf(stderr, "kit: not loaded: %s\n", refusal.why.c_str());
    return nullptr;
}

} // namespace

instantiation_func find_instantiation_func(
    const char* className, const char* signature, image_id* id)
{
    Refusal refusal;
    if (instantiation_func function = FindInstantiate(className, signature, id, &refusal))
        return function;
    return Tell(refusal, nullptr);
}

instantiation_func find_instantiation_func(BMessage* archive, image_id* id, std::string* why)
{
    if (id)
        *id = B_ERROR;
    if (!archive)
        return Tell({B_BAD_VALUE, "no archive"}, why);
    // An "add_on" that is not a string names no image we could trust.
    const char* signature = nullptr;
    if (archive->GetInfo("add_on", nullptr) == B_OK
        && archive->FindString("add_on", &signature) != B_OK)
        return Tell({B_BAD_VALUE, "its \"add_on\" is not a signature"}, why);
    Refusal reason{B_BAD_VALUE, "the archive names no class"};
    const char* className;
    for (int32 i = 0; archive->FindString("class", i, &className) == B_OK; i++) {
        Refusal refusal;
        if (instantiation_func function = FindInstantiate(className, signature, id, &refusal))
            return function;
        // The first class's reason, unless the roster refused a later one.
        if (i == 0 || refusal.status == B_NOT_ALLOWED)
            reason = refusal;
    }
    return Tell(reason, why);
}

BArchivable* instantiate_object(BMessage* archive, image_id* id)
{
    instantiation_func function = find_instantiation_func(archive, id);
    return function ? function(archive) : nullptr;
}
