// Shelf: holds replicants dropped on its window, here or from other
// programs, and keeps them across restarts.
#include "ShelfWindow.h"

#include "app/Application.h"

int main()
{
    BApplication app("application/x-vnd.kit-Shelf");
    ShelfWindow* window = new ShelfWindow(BRect(360, 80, 839, 379), ShelfStore());
    window->Show();
    app.Run();
    return 0;
}
