/*
 * Asks GLX for a framebuffer configuration that is stereo, double-buffered and RGBA at once, on
 * the current context's screen; with no context current the answer is false.
 */
#include "window/qt/GlCapabilities.h"

#include <GL/glx.h>

bool quadBufferStereoPossible() {
    Display *display = glXGetCurrentDisplay();
    if (!display) return false;
    int screen = DefaultScreen(display);
    if (const GLXContext context = glXGetCurrentContext()) glXQueryContext(display, context, GLX_SCREEN, &screen);
    const int attributes[] = {GLX_STEREO, True, GLX_DOUBLEBUFFER, True, GLX_RENDER_TYPE, GLX_RGBA_BIT, None};
    int count = 0;
    GLXFBConfig *configs = glXChooseFBConfig(display, screen, attributes, &count);
    if (configs) XFree(configs);
    return count > 0;
}

