#pragma once
// Inside the Qt backend only: what the GL of the viewer's display can do,
// asked with the viewer's context current.

// Whether the display offers a visual with quad-buffered stereo (GLX_STEREO).
bool quadBufferStereoPossible();
