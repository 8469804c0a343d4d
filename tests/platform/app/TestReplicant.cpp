// A class that lives only in a shared library of its own, so the test can
// rebuild it from an archive through the roster and dlopen.
#include "app/Archivable.h"
#include "app/Message.h"

#include <cstdio>
#include <cstdlib>

class TestReplicant : public BArchivable
{
public:
    explicit TestReplicant(BMessage* archive)
        : BArchivable(archive)
    {
        archive->FindInt32("value", &value);
    }
    static BArchivable* Instantiate(BMessage* archive)
    {
        if (!validate_instantiation(archive, "TestReplicant") || !archive->HasInt32("value"))
            return nullptr;
        return new TestReplicant(archive);
    }
    int32 value = 0;
};

// Lets the test read the rebuilt object without sharing the class.
extern "C" int32 TestReplicantValue(BArchivable* object)
{
    auto* replicant = dynamic_cast<TestReplicant*>(object);
    return replicant ? replicant->value : -1;
}

// Keeps Instantiate emitted although nothing in the library calls it.
extern "C" void* TestReplicantInstantiate()
{
    return reinterpret_cast<void*>(&TestReplicant::Instantiate);
}

// Loading the library leaves a mark when the test asks for one: a library
// that must not be loaded can be seen not to run its constructors.
__attribute__((constructor)) static void MarkLoaded()
{
    if (const char* mark = std::getenv("KIT_TEST_REPLICANT_MARK")) {
        if (FILE* file = std::fopen(mark, "a"))
            std::fclose(file);
    }
}
