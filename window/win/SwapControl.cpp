/*
 * Finds the driver's WGL extension functions at run time and sets the swap interval only once the
 * extension list names that feature.
 */
#include "window/win/SwapControl.h"

#include <windows.h>

#include <sstream>
#include <string>

// Whole names only, so a longer name that starts the same does not count.
static bool offers(const char *extensions, const std::string &name) {
    std::istringstream words(extensions);
    std::string word;
    while (words >> word)
        if (word == name) return true;
    return false;
}

bool requestUnsyncedSwaps() {
    // wglGetProcAddress needs a current context, so this check precedes both lookups.
    if (!wglGetCurrentContext()) return false;
    using ExtensionsString = const char *(WINAPI *)();
    using SwapInterval = BOOL(WINAPI *)(int);
    auto extensionsString =
        reinterpret_cast<ExtensionsString>(reinterpret_cast<void *>(wglGetProcAddress("wglGetExtensionsStringEXT")));
    const char *extensions = extensionsString ? extensionsString() : nullptr;
    if (!extensions || !offers(extensions, "WGL_EXT_swap_control")) return false;
    auto swapInterval =
        reinterpret_cast<SwapInterval>(reinterpret_cast<void *>(wglGetProcAddress("wglSwapIntervalEXT")));
    // A null entry point ends here as false; otherwise the driver's own BOOL decides, nonzero
    // giving true.
    return swapInterval && swapInterval(0);
}
