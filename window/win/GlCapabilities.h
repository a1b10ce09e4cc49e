#pragma once
// Inside the Windows backend only: what the GL of the viewer's window can
// do, asked with the viewer's context current.

// Whether the device offers a pixel format with quad-buffered stereo
// (PFD_STEREO) for OpenGL in a window.
bool quadBufferStereoPossible();
