/*
 * Tries the EXT, MESA and SGI swap-control extensions in turn and stops at the first that takes
 * interval 0. Each must be listed for the current context's screen and its function found before
 * it is called.
 */
#include "window/qt/SwapControl.h"

#include <GL/glx.h>
#include <GL/glxext.h>

#include <cstring>

// Whole names only: "GLX_EXT_swap_control" is also the start of
// "GLX_EXT_swap_control_tear".
static bool listed(const char *extensions, const char *name) {
    const size_t length = std::strlen(name);
    // A rejected match is skipped whole: in "GLX_EXT_swap_control_tear GLX_EXT_swap_control" the
    // first hit ends at '_', and the search goes on from "_tear" to the second.
    for (const char *at = extensions; (at = std::strstr(at, name)) != nullptr; at += length) {
        const bool starts = at == extensions || at[-1] == ' ';
        if (starts && (at[length] == ' ' || at[length] == '\0')) return true;
    }
    return false;
}

template <class Function>
static Function lookUp(const char *name) {
    // A non-null address does not prove support, so callers check the extension string first.
    return reinterpret_cast<Function>(glXGetProcAddressARB(reinterpret_cast<const GLubyte *>(name)));
}

bool requestUnsyncedSwaps() {
    Display *display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    const GLXContext context = glXGetCurrentContext();
    if (!display || !drawable || !context) return false;
    // Stays in use if the context query fails.
    int screen = DefaultScreen(display);
    glXQueryContext(display, context, GLX_SCREEN, &screen);
    const char *extensions = glXQueryExtensionsString(display, screen);
    if (!extensions) return false;

    if (listed(extensions, "GLX_EXT_swap_control")) {
        if (auto swapInterval = lookUp<PFNGLXSWAPINTERVALEXTPROC>("glXSwapIntervalEXT")) {
            // Returns void, so the request counts as taken; the other two report an error code,
            // and nonzero moves on.
            swapInterval(display, drawable, 0);
            return true;
        }
    }
    if (listed(extensions, "GLX_MESA_swap_control")) {
        if (auto swapInterval = lookUp<PFNGLXSWAPINTERVALMESAPROC>("glXSwapIntervalMESA"))
            if (swapInterval(0) == 0) return true;
    }
    // The SGI extension's own text refuses 0; tried last, in case a driver
    // takes it all the same.
    if (listed(extensions, "GLX_SGI_swap_control")) {
        if (auto swapInterval = lookUp<PFNGLXSWAPINTERVALSGIPROC>("glXSwapIntervalSGI"))
            if (swapInterval(0) == 0) return true;
    }
    return false;
}
