#pragma once
// Many Windows drivers hold each buffer swap until the display's next
// refresh. The timer that steps the world then fires late once a frame and
// drops the expiries it missed, so the simulation would slow to the refresh
// rate. Swaps that do not wait keep one step per expiry.

// Asks for swap interval 0 on the current WGL context (one must be current)
// through WGL_EXT_swap_control. Returns false when the driver does not offer
// it or refuses.
bool requestUnsyncedSwaps();
