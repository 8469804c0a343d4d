#include "ShelfStore.h"

#include "app/FileUtil.h"
#include "app/Message.h"

namespace {

std::string DefaultPath()
{
    return kit::XdgDir("XDG_STATE_HOME", ".local/state") + "/kit/Shelf/replicants";
}

} // namespace

ShelfStore::ShelfStore()
    : path(DefaultPath())
{ }

ShelfStore::ShelfStore(std::string path)
    : path(std::move(path))
{ }

status_t ShelfStore::Load(BMessage* contents) const
{
    contents->MakeEmpty();
    std::string bytes;
    const status_t status = kit::ReadWholeFile(path, kMaxFileSize, &bytes);
    if (status != B_OK)
        return status;
    if (contents->Unflatten(bytes.data(), static_cast<ssize_t>(bytes.size())) != B_OK) {
        contents->MakeEmpty();
        return B_BAD_DATA;
    }
    return B_OK;
}

status_t ShelfStore::Save(const BMessage& contents) const
{
    std::string bytes;
    const size_t slash = path.rfind('/');
    if (contents.Flatten(&bytes) != B_OK
        || (slash != std::string::npos && slash > 0
            && !kit::MakeDirectories(path.substr(0, slash))))
        return B_ERROR;
    // The data must be on disk before the name points at it.
    return kit::WriteFileAtomically(path, bytes, true);
}
