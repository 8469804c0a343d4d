// Shelf: holds replicants dropped on its window, here or from other
// programs, and keeps them across restarts.
#include "ShelfWindow.h"

#include "app/Application.h"
#include "app/CommandLine.h"

#include <cstdio>

// Settles the command line and takes the store's lock before the application and window exist, so
// a second Shelf on the same store ends without opening one. The locked store then moves through
// the window into its shelf, which restores the replicants from it.
int main(int argc, char** argv)
{
    const BCommandLineInfo info = {"Shelf", "",
        "Holds the calendars (replicants) dragged onto its window by their handle,\nand keeps "
        "them across restarts.",
        "--widget", "a part of the desktop: no frame, below other windows, its place kept"};
    const BCommandLine line = ReadCommandLine(argc, argv, info);
    // Zero or more ends the run here with that status; a negative one means carry on.
    if (line.exitStatus >= 0)
        return line.exitStatus;
    if (!line.operands.empty()) {
        std::fprintf(stderr, "Shelf: takes no arguments\n");
        std::fputs(UsageText(info).c_str(), stderr);
        return 2;
    }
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
    // Without its display (said on stderr) Shelf does not run.
    if (app.InitCheck() != B_OK)
        return 1;
    // Edges are inclusive, so this is 480 x 300 pixels; a widget's saved frame replaces it. The
    // local store is moved from here on.
    ShelfWindow* window = new ShelfWindow(BRect(360, 80, 839, 379), std::move(store), line.option);
    window->Show();
    // Closing the window ends this loop, as its QuitRequested posts B_QUIT_REQUESTED to the
    // application.
    return app.Run() < 0 ? 1 : 0;
}
