/* The program itself: loads its edition library and runs the calendar's
 * main from it. fontconfig, the longest single step of a start, loads on a
 * thread of its own meanwhile: the forty-odd libraries the calendar stands
 * on take about as long to map, and could not overlap it if the program
 * were linked to them. */
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <pthread.h>
#include <stdio.h>

typedef int (*ProgramMain)(int argc, char** argv, void (*waitForFontconfig)(void));

static pthread_t fontThread;
static int fontThreadRunning;
static pthread_once_t fontThreadJoined = PTHREAD_ONCE_INIT;

static void* LoadFontconfig(void* unused)
{
    (void)unused;
    FcInit();
    return NULL;
}

static void JoinFontThread(void)
{
    if (fontThreadRunning)
        pthread_join(fontThread, NULL);
}

/* Returns once fontconfig has loaded (or failed to): called before the kit
 * would load it itself, from any thread, any number of times. */
static void WaitForFontconfig(void)
{
    pthread_once(&fontThreadJoined, JoinFontThread);
}

int main(int argc, char** argv)
{
    fontThreadRunning = pthread_create(&fontThread, NULL, LoadFontconfig, NULL) == 0;
    /* Found through this program's RUNPATH, as a linked library would be. */
    void* library = dlopen(KIT_PROGRAM_LIBRARY, RTLD_LAZY | RTLD_GLOBAL);
    ProgramMain programMain = library ? (ProgramMain)dlsym(library, "CalendarMain") : NULL;
    if (!programMain) {
        fprintf(stderr, "%s: cannot load %s: %s\n", argc > 0 ? argv[0] : "calendar",
            KIT_PROGRAM_LIBRARY, dlerror());
        WaitForFontconfig();
        return 1;
    }
    const int status = programMain(argc, argv, WaitForFontconfig);
    /* Not cut short by the exit: a start that ends early (an option, a
     * start handed to the copy already running) leaves no half-made
     * configuration behind. */
    WaitForFontconfig();
    return status;
}
