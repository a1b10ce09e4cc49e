#pragma once
// Inside the Qt backend only: whether a display that has GLX gives an
// OpenGL context the viewer can draw with. Where it does not (a server that
// refuses indirect rendering, as over `ssh -X` to most desktops; no driver;
// an 8-bit display with no RGBA visual), SoQt would find out only once its
// window is up, show a modal "Can't set up a valid OpenGL canvas" dialog
// and wait for OK.

typedef struct _XDisplay Display;

// Null when the viewer's kind of context (RGBA, double-buffered, with a
// depth buffer, direct where the library can) can be made current on a
// window of display; else why not, in a few words. X errors on the way are
// taken here; the library's messages go to stderr.
const char *glUnusableBecause(Display *display);
