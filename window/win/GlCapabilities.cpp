/*
 * Scans the pixel formats of the current WGL context's device, stopping at the first with all
 * needed flags.
 */
#include "window/win/GlCapabilities.h"

#include <windows.h>

bool quadBufferStereoPossible() {
    HDC dc = wglGetCurrentDC();
    if (!dc) return false;
    PIXELFORMATDESCRIPTOR format{};
    // The call returns the highest format index; 0 on failure skips the loop.
    const int count = DescribePixelFormat(dc, 1, sizeof format, &format);
    constexpr DWORD kNeeded = PFD_STEREO | PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER;
    for (int index = 1; index <= count; ++index)
        if (DescribePixelFormat(dc, index, sizeof format, &format) && (format.dwFlags & kNeeded) == kNeeded)
            return true;
    return false;
}

