#include "window/StencilBitmaps.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cstring>

bool stencilBitmapsDrawable() {
    // Every Mesa driver names Mesa in its version string ("4.5
    // (Compatibility Profile) Mesa 25.0.7"), Wine passing on the host's.
    const auto *version = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    return version && !std::strstr(version, "Mesa");
}
