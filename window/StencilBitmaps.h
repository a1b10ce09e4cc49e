#pragma once
// Whether the current GL context's driver can draw a bitmap into a stencil
// buffer (glDrawPixels of GL_STENCIL_INDEX with GL_BITMAP), as the viewer's
// interleaved stereo modes draw their row or column mask. Mesa's cannot:
// the call never returns, writing "Unsupported format/type:
// GL_STENCIL_INDEX/..." to stderr over and over (measured on llvmpipe, on
// Linux and through Wine). It cannot be tried, then; it is known by name.

bool stencilBitmapsDrawable();
