/* The program itself: loads its edition library and runs the calendar's
 * main from it. fontconfig, the longest single step of a start, loads on a
 * thread of its own meanwhile: the forty-odd libraries the calendar stands
 * on take about as long to map, and could not overlap it if the program
 * were linked to them. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*ProgramMain)(
    int argc, char** argv, void (*waitForFontconfig)(void), void (*giveUpStart)(const char*));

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

/* A start that has shown no window in time (fonts that never load, a
 * display that never answers) ends here, with the kit's message naming the
 * step: the program, not its libraries, ends the process. */
static void GiveUpStart(const char* message)
{
    fprintf(stderr, "%s\n", message);
    fflush(stderr);
    _exit(1);
}

/* The edition library, in its folder beside this program's (where the
 * program's RUNPATH points too), named by a full path: a dlopen that a
 * preloaded library wraps (a sanitizer's, a tracer's) is resolved against
 * the wrapper's RUNPATH, not this program's. */
static void* LoadProgramLibrary(void)
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length > 0 && (size_t)length < sizeof path) {
        path[length] = '\0';
        char* slash = strrchr(path, '/');
        const char* rest = KIT_PROGRAM_LIBRARY_DIR "/" KIT_PROGRAM_LIBRARY;
        if (slash && (size_t)(slash + 1 - path) + strlen(rest) < sizeof path) {
            strcpy(slash + 1, rest);
            void* library = dlopen(path, RTLD_LAZY | RTLD_GLOBAL);
            if (library)
                return library;
        }
    }
    return dlopen(KIT_PROGRAM_LIBRARY, RTLD_LAZY | RTLD_GLOBAL);
}

/* Whether KIT_START_TUNING keeps the "fontconfig" step in a process that
 * may use cpus CPUs (the kit's app/StartUp.h reads the same switch for the
 * others, by the same rules: unset, only where there are two or more). */
static int FontThreadWanted(int cpus)
{
    const char* value = getenv("KIT_START_TUNING");
    if (!value || !*value || !strcmp(value, "on"))
        return cpus > 1;
    if (!strcmp(value, "all"))
        return 1;
    const size_t n = strlen("fontconfig");
    for (const char* p = value; (p = strstr(p, "fontconfig")); p += n)
        if ((p == value || p[-1] == ',') && (p[n] == '\0' || p[n] == ','))
            return 1;
    return 0;
}

/* Whether the command line ends the start before any window: an option
 * (help, version, or one the program does not know) among the arguments
 * before "--". The same rule as the kit's app/CommandLine.cpp, whose
 * operands are "-", words not starting with '-', and negative numbers.
 * Such a start needs no fonts, and would wait for their load at exit. */
static int EndsEarly(int argc, char** argv)
{
    for (int i = 1; i < argc && argv[i]; i++) {
        const char* arg = argv[i];
        if (!strcmp(arg, "--"))
            return 0;
        if (arg[0] == '-' && arg[1] != '\0' && !(arg[1] >= '0' && arg[1] <= '9'))
            return 1;
    }
    return 0;
}

int main(int argc, char** argv)
{
    cpu_set_t allowed;
    const int known = sched_getaffinity(0, sizeof allowed, &allowed) == 0;
    const int wanted = FontThreadWanted(known ? CPU_COUNT(&allowed) : 1) && !EndsEarly(argc, argv);
    /* Off this thread's CPU: a new thread starts on its maker's and would
     * take turns with the library's load there until the scheduler moves
     * it, milliseconds later. */
    pthread_attr_t attributes;
    const int attributesMade = pthread_attr_init(&attributes) == 0;
    const int cpu = sched_getcpu();
    if (attributesMade && cpu >= 0 && cpu < CPU_SETSIZE && known && CPU_ISSET(cpu, &allowed)
        && CPU_COUNT(&allowed) > 1) {
        CPU_CLR(cpu, &allowed);
        pthread_attr_setaffinity_np(&attributes, sizeof allowed, &allowed);
    }
    fontThreadRunning = wanted
        && pthread_create(&fontThread, attributesMade ? &attributes : NULL, LoadFontconfig, NULL)
            == 0;
    if (attributesMade)
        pthread_attr_destroy(&attributes);
    void* library = LoadProgramLibrary();
    ProgramMain programMain = library ? (ProgramMain)dlsym(library, "CalendarMain") : NULL;
    if (!programMain) {
        fprintf(stderr, "%s: cannot load %s: %s\n", argc > 0 ? argv[0] : "calendar",
            KIT_PROGRAM_LIBRARY, dlerror());
        WaitForFontconfig();
        return 1;
    }
    const int status = programMain(argc, argv, wanted ? WaitForFontconfig : NULL, GiveUpStart);
    /* Not cut short by the exit: a start that ends early (an option, a
     * start handed to the copy already running) leaves no half-made
     * configuration behind. */
    WaitForFontconfig();
    return status;
}
