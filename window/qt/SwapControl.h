#pragma once
// Most desktop drivers hold each buffer swap until the display's next
// refresh. The timer that steps the world then fires late once a frame and
// drops the expiries it missed, so the simulation would slow to the refresh
// rate. Swaps that do not wait keep one step per expiry.

// Asks for swap interval 0 on the current GLX drawable (a GL context must be
// current), through whichever swap-control extension the display offers.
// Returns false when none took the request.
bool requestUnsyncedSwaps();
