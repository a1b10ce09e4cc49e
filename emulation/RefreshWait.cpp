// Preloaded into a program, makes its display behave like a desktop whose
// driver synchronises buffer swaps to the refresh: while a drawable's swap
// interval n is 1 or more (1 until the program sets it), glXSwapBuffers
// returns only at the n-th refresh boundary from now. Interval 0 never waits.
// The rate comes from KESTREL_FAKE_REFRESH_HZ, read at every swap (unset or
// 0: no refresh, no wait), so a process may change it as it runs.
//
// The program may set the interval through GLX_EXT_swap_control,
// GLX_MESA_swap_control or GLX_SGI_swap_control, linked directly or obtained
// from glXGetProcAddress(ARB). The calls stay here: Mesa's software path
// under Xvfb never waits and lists none of them (its SGI call even ends the
// program with an X error).
//
// Every function here is also what dlsym and glXGetProcAddress(ARB) hand out
// for its name: Wine opens libGL itself, takes a few GLX functions with
// dlsym on that handle (which a preloaded library would not be asked for)
// and every other one, the extension strings and swaps included, from
// glXGetProcAddressARB.
//
// Which of them the display offers is the environment's to say, as lists of
// names that take the place of every swap-control name in the real answers:
//   KESTREL_FAKE_GLX_SCREEN  glXQueryExtensionsString, what the screen has
//                            (unset: the three, as drivers that wait list them)
//   KESTREL_FAKE_GLX_CLIENT  glXGetClientString(GLX_EXTENSIONS), what the
//                            client library knows (unset: the real string)
// A call whose extension the screen does not list changes nothing, as on a
// driver without it, though glXGetProcAddress hands it out all the same.
//
// KESTREL_FAKE_SWAP_COST (seconds, read at every swap) makes each swap take
// that much longer, as a slow renderer's frames do (software GL on a small
// board): the drawing's cost, whatever the refresh.
//
// KESTREL_SWAP_LOG names a file that gets one line for each swap and each
// interval call, so that a test can judge what the program asked for:
//   swap SECONDS DRAWABLE INTERVAL SET_BY HZ   interval in force, the entry
//                                              point that set it (or default),
//                                              the refresh in force
//   set SECONDS DRAWABLE ENTRY VALUE taken|unlisted|bad-value
//                                              unlisted: the screen does not
//                                              list the entry's extension

#include <GL/glx.h>
#include <GL/glxext.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

namespace {

using SwapBuffers = void (*)(Display *, GLXDrawable);
using GetProcAddress = __GLXextFuncPtr (*)(const GLubyte *);

// dlsym as the C library has it, past the one below.
using Dlsym = void *(*)(void *, const char *);
Dlsym realDlsym() {
    static const Dlsym real = [] {
        for (const char *version : {"GLIBC_2.34", "GLIBC_2.2.5"})
            if (void *found = dlvsym(RTLD_NEXT, "dlsym", version)) return reinterpret_cast<Dlsym>(found);
        return static_cast<Dlsym>(nullptr);
    }();
    return real;
}

template <class Function>
Function realSymbol(const char *name) {
    return reinterpret_cast<Function>(realDlsym()(RTLD_NEXT, name));
}

// Intervals set per drawable; a handful of drawables is all a program has.
struct DrawableInterval {
    GLXDrawable drawable;
    int interval;
    const char *setBy;
};
DrawableInterval intervals[64];
int intervalCount = 0;

const DrawableInterval *intervalOf(GLXDrawable drawable) {
    for (int i = 0; i < intervalCount; ++i)
        if (intervals[i].drawable == drawable) return &intervals[i];
    return nullptr;
}

void setInterval(GLXDrawable drawable, int interval, const char *setBy) {
    for (int i = 0; i < intervalCount; ++i)
        if (intervals[i].drawable == drawable) {
            intervals[i].interval = interval;
            intervals[i].setBy = setBy;
            return;
        }
    if (intervalCount < 64) intervals[intervalCount++] = {drawable, interval, setBy};
}

double refreshHz() {
    const char *text = std::getenv("KESTREL_FAKE_REFRESH_HZ");
    return text ? std::atof(text) : 0.0;
}

double swapCostSeconds() {
    const char *text = std::getenv("KESTREL_FAKE_SWAP_COST");
    return text ? std::atof(text) : 0.0;
}

double monotonicSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec + now.tv_nsec * 1e-9;
}

// Sleeps to the refresh-th boundary of the monotonic clock after now.
void waitForRefreshes(int refreshes, double hz) {
    const double period = 1.0 / hz;
    const double boundary = (std::floor(monotonicSeconds() / period) + refreshes) * period;
    timespec until;
    until.tv_sec = static_cast<time_t>(boundary);
    until.tv_nsec = static_cast<long>((boundary - static_cast<double>(until.tv_sec)) * 1e9);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
}

// Lines are written whole and flushed, so a test may read the file while
// the program runs and after it is killed.
void logLine(const char *format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char *format, ...) {
    static FILE *log = [] {
        const char *path = std::getenv("KESTREL_SWAP_LOG");
        return path && *path ? std::fopen(path, "a") : nullptr;
    }();
    if (!log) return;
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(log, format, arguments);
    va_end(arguments);
    std::fflush(log);
}

constexpr const char *kSwapControls = "GLX_EXT_swap_control GLX_MESA_swap_control GLX_SGI_swap_control";

// The real list without its swap-control names, with `offered` instead.
std::string withSwapControls(const char *real, const char *offered) {
    std::istringstream names(real ? real : "");
    std::string result, name;
    while (names >> name)
        if (name.find("_swap_control") == std::string::npos) result += (result.empty() ? "" : " ") + name;
    std::istringstream added(offered);
    while (added >> name) result += (result.empty() ? "" : " ") + name;
    return result;
}

// Callers may keep the pointer: each answer lives to the end.
const char *lasting(const std::string &text) {
    static std::map<std::string, std::string> answers;
    return answers.emplace(text, text).first->second.c_str();
}

bool screenOffers(const char *extension) {
    const char *offered = std::getenv("KESTREL_FAKE_GLX_SCREEN");
    std::istringstream names(offered ? offered : kSwapControls);
    std::string name;
    while (names >> name)
        if (name == extension) return true;
    return false;
}

// Takes an interval call when the screen has its extension, and logs it.
bool take(const char *entry, const char *extension, GLXDrawable drawable, long value, bool valid) {
    const bool listed = screenOffers(extension);
    const bool taken = listed && valid;
    logLine("set %.6f 0x%lx %s %ld %s\n", monotonicSeconds(), static_cast<unsigned long>(drawable), entry, value,
            taken ? "taken" : listed ? "bad-value" : "unlisted");
    if (taken) setInterval(drawable, static_cast<int>(value), entry);
    return taken;
}

}  // namespace

extern "C" {

const char *glXQueryExtensionsString(Display *display, int screen) {
    using Query = const char *(*)(Display *, int);
    static const Query real = realSymbol<Query>("glXQueryExtensionsString");
    const char *offered = std::getenv("KESTREL_FAKE_GLX_SCREEN");
    return lasting(withSwapControls(real(display, screen), offered ? offered : kSwapControls));
}

const char *glXGetClientString(Display *display, int name) {
    using Query = const char *(*)(Display *, int);
    static const Query real = realSymbol<Query>("glXGetClientString");
    const char *text = real(display, name);
    const char *offered = std::getenv("KESTREL_FAKE_GLX_CLIENT");
    if (name != GLX_EXTENSIONS || !offered) return text;
    return lasting(withSwapControls(text, offered));
}

void glXSwapBuffers(Display *display, GLXDrawable drawable) {
    static const SwapBuffers real = realSymbol<SwapBuffers>("glXSwapBuffers");
    real(display, drawable);
    if (const double cost = swapCostSeconds(); cost > 0.0) {
        const double until = monotonicSeconds() + cost;
        timespec at;
        at.tv_sec = static_cast<time_t>(until);
        at.tv_nsec = static_cast<long>((until - static_cast<double>(at.tv_sec)) * 1e9);
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) != 0) {
        }
    }
    const double hz = refreshHz();
    const DrawableInterval *set = intervalOf(drawable);
    const int interval = set ? set->interval : 1;  // the GLX default
    logLine("swap %.6f 0x%lx %d %s %g\n", monotonicSeconds(), static_cast<unsigned long>(drawable), interval,
            set ? set->setBy : "default", hz);
    if (hz > 0.0 && interval > 0) waitForRefreshes(interval, hz);
}

void glXSwapIntervalEXT(Display *, GLXDrawable drawable, int interval) {
    take("EXT", "GLX_EXT_swap_control", drawable, interval, interval >= 0);  // else BadValue
}

int glXSwapIntervalMESA(unsigned int interval) {
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!drawable) return GLX_BAD_CONTEXT;
    return take("MESA", "GLX_MESA_swap_control", drawable, interval, interval <= 0x7fffffffu) ? 0 : GLX_BAD_VALUE;
}

// As the extension's text says, 0 is refused: it cannot turn the wait off.
int glXSwapIntervalSGI(int interval) {
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!drawable) return GLX_BAD_CONTEXT;
    return take("SGI", "GLX_SGI_swap_control", drawable, interval, interval > 0) ? 0 : GLX_BAD_VALUE;
}

// The functions above by their names; null for any other name.
static __GLXextFuncPtr ownFunction(const char *name);

static __GLXextFuncPtr wrapped(const GLubyte *name, const char *realName) {
    if (__GLXextFuncPtr own = ownFunction(reinterpret_cast<const char *>(name))) return own;
    const GetProcAddress real = realSymbol<GetProcAddress>(realName);
    return real ? real(name) : nullptr;
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte *name) { return wrapped(name, "glXGetProcAddressARB"); }
__GLXextFuncPtr glXGetProcAddress(const GLubyte *name) { return wrapped(name, "glXGetProcAddress"); }

static __GLXextFuncPtr ownFunction(const char *name) {
    struct Own {
        const char *name;
        __GLXextFuncPtr function;
    };
    static const Own own[] = {
        {"glXQueryExtensionsString", reinterpret_cast<__GLXextFuncPtr>(glXQueryExtensionsString)},
        {"glXGetClientString", reinterpret_cast<__GLXextFuncPtr>(glXGetClientString)},
        {"glXSwapBuffers", reinterpret_cast<__GLXextFuncPtr>(glXSwapBuffers)},
        {"glXSwapIntervalEXT", reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalEXT)},
        {"glXSwapIntervalMESA", reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalMESA)},
        {"glXSwapIntervalSGI", reinterpret_cast<__GLXextFuncPtr>(glXSwapIntervalSGI)},
        {"glXGetProcAddressARB", reinterpret_cast<__GLXextFuncPtr>(glXGetProcAddressARB)},
        {"glXGetProcAddress", reinterpret_cast<__GLXextFuncPtr>(glXGetProcAddress)},
    };
    for (const Own &entry : own)
        if (std::strcmp(name, entry.name) == 0) return entry.function;
    return nullptr;
}

// Lookups past RTLD_NEXT go on untouched: that is how this library itself
// finds the real functions.
void *dlsym(void *handle, const char *name) {
    if (handle != RTLD_NEXT)
        if (__GLXextFuncPtr own = ownFunction(name)) return reinterpret_cast<void *>(own);
    return realDlsym()(handle, name);
}

}  // extern "C"
