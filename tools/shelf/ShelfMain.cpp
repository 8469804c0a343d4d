// Shelf: holds replicants dropped on its window, here or from other
// programs, and keeps them across restarts.
#include "ShelfWindow.h"

#include "app/Application.h"

#include <cstdio>

int main()
{
    ShelfStore store;
    const status_t locked = store.Lock();
    if (locked == B_BUSY) {
        std::fprintf(stderr, "Shelf: another Shelf is running with %s; this one ends\n",
            store.Path().c_str());
        return 1;
    }
    if (locked != B_OK) {
        std::fprintf(stderr, "Shelf: no private folder for %s; nothing can be kept\n",
            store.Path().empty() ? "the store (no home folder)" : store.Path().c_str());
        return 1;
    }
    BApplication app("application/x-vnd.kit-Shelf");
    ShelfWindow* window = new ShelfWindow(BRect(360, 80, 839, 379), std::move(store));
    window->Show();
    app.Run();
    return 0;
}
