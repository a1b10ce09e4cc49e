// Preloaded into a program, makes its display behave like a desktop whose
// driver synchronises buffer swaps to the refresh: while a drawable's swap
// interval n is 1 or more (1 until the program sets it), glXSwapBuffers
// returns only at the n-th refresh boundary from now. Interval 0 never waits.
// The rate comes from KESTREL_FAKE_REFRESH_HZ, read at every swap (unset or
// 0: no refresh, no wait), so a process may change it as it runs.
//
// The program may set the interval through GLX_EXT_swap_control,
// GLX_MESA_swap_control or GLX_SGI_swap_control, linked directly or obtained
// from glXGetProcAddress(ARB). The display lists the three in
// glXQueryExtensionsString, as drivers that wait do. The calls stay here:
// Mesa's software path under Xvfb never waits and lists none of them (its
// SGI call even ends the program with an X error).

#include <GL/glx.h>
#include <GL/glxext.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>

namespace {

using SwapBuffers = void (*)(Display *, GLXDrawable);
using GetProcAddress = __GLXextFuncPtr (*)(const GLubyte *);

template <class Function>
Function realSymbol(const char *name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// Intervals set per drawable; a handful of drawables is all a program has.
struct DrawableInterval {
    GLXDrawable drawable;
    int interval;
};
DrawableInterval intervals[64];
int intervalCount = 0;

int intervalOf(GLXDrawable drawable) {
    for (int i = 0; i < intervalCount; ++i)
        if (intervals[i].drawable == drawable) return intervals[i].interval;
    return 1;  // the GLX default
}

void setInterval(GLXDrawable drawable, int interval) {
    for (int i = 0; i < intervalCount; ++i)
        if (intervals[i].drawable == drawable) {
            intervals[i].interval = interval;
            return;
        }
    if (intervalCount < 64) intervals[intervalCount++] = {drawable, interval};
}

double refreshHz() {
    const char *text = std::getenv("KESTREL_FAKE_REFRESH_HZ");
    return text ? std::atof(text) : 0.0;
}

// Sleeps to the refresh-th boundary of the monotonic clock after now.
void waitForRefreshes(int refreshes, double hz) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const double period = 1.0 / hz;
    const double seconds = now.tv_sec + now.tv_nsec * 1e-9;
    const double boundary = (std::floor(seconds / period) + refreshes) * period;
    timespec until;
    until.tv_sec = static_cast<time_t>(boundary);
    until.tv_nsec = static_cast<long>((boundary - static_cast<double>(until.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

}  // namespace

extern "C" {

const char *glXQueryExtensionsString(Display *display, int screen) {
    using Query = const char *(*)(Display *, int);
    static const Query real = realSymbol<Query>("glXQueryExtensionsString");
    // Callers may keep the pointer: each answer lives to the end.
    static std::map<std::string, std::string> offered;
    const char *text = real(display, screen);
    const std::string listed = text ? text : "";
    auto found = offered.find(listed);
    if (found == offered.end()) {
        std::string names = listed;
        for (const char *name : {"GLX_EXT_swap_control", "GLX_MESA_swap_control", "GLX_SGI_swap_control"})
            if ((" " + names + " ").find(std::string(" ") + name + " ") == std::string::npos)
                names += std::string(names.empty() ? "" : " ") + name;
        found = offered.emplace(listed, names).first;
    }
    return found->second.c_str();
}

void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    static const SwapBuffers real = realSymbol<SwapBuffers>("glXSwapBuffers");
    real(display, drawable);
    const double hz = refreshHz();
    const int interval = intervalOf(drawable);
    if (hz > 0.0 && interval > 0) waitForRefreshes(interval, hz);
}

void glXSwapIntervalEXT(Display *, GLXDrawable drawable, int interval) {
    if (interval < 0) return;  // the driver answers BadValue
    setInterval(drawable, interval);
}

int glXSwapIntervalMESA(unsigned int interval) {
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!drawable) return GLX_BAD_CONTEXT;
    if (interval > 0x7fffffffu) return GLX_BAD_VALUE;
    setInterval(drawable, static_cast<int>(interval));
    return 0;
}

// As the extension's text says, 0 is refused: it cannot turn the wait off.
int glXSwapIntervalSGI(int interval) {
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!drawable) return GLX_BAD_CONTEXT;
    if (interval <= 0) return GLX_BAD_VALUE;
    setInterval(drawable, interval);
    return 0;
}

static __GLXextFuncPtr wrapped(const GLubyte *name, const char *realName) {
    const char *text = reinterpret_cast<const char *>(name);
    if (std::strcmp(text, "glXSwapBuffers") == 0) return reinterpret_cast<__GLXextFuncPtr>(glXSwapBuffers);
    if (std::strcmp(text, "glXSwapIntervalEXT") == 0) return reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalEXT);
    if (std::strcmp(text, "glXSwapIntervalMESA") == 0)
        return reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalMESA);
    if (std::strcmp(text, "glXSwapIntervalSGI") == 0) return reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalSGI);
    const GetProcAddress real = realSymbol<GetProcAddress>(realName);
    return real ? real(name) : nullptr;
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte *name) { return wrapped(name, "glXGetProcAddressARB"); }
__GLXextFuncPtr glXGetProcAddress(const GLubyte *name) { return wrapped(name, "glXGetProcAddress"); }

}  // extern "C"
