"""The README's animation of a running program, recorded by a session right
after p when KESTREL_ANIMATION_DIR is set; the session's checks go on
afterwards as usual. Pictures are taken one after another, as fast as the
capture allows, for SECONDS; the GIF shows each for the mean time between
two takes, so it plays at the program's own speed. Scaled down and cut to
few colours it stays at a few hundred KB."""
import os
import time

from PIL import Image

from .layout import Rect, VIEWER

SECONDS = 3
COLOURS = 48
WIDTH = 240  # pixels of the GIF
# What each family's animation shows of the viewer: the box and the
# particles above it, or the whole drawing area.
CROPS = {"particles": Rect(130, 10, 240, 220), "waves": VIEWER.drawing_area()}


def record_animation(run, folder):
    crop = CROPS[run.family]
    frames = []
    start = time.monotonic()
    while time.monotonic() - start < SECONDS:
        pixels = run.picture()
        if pixels is not None:
            frames.append(Image.fromarray(crop.crop(pixels)))
    elapsed = time.monotonic() - start
    if not frames:
        run.fail("the animation's pictures are taken", run.report())
        return
    # GIF delays are whole hundredths of a second; browsers show delays
    # under 0.02 s as 0.1 s.
    delay = max(2, round(elapsed / len(frames) * 100))
    run.note(f"animation: {len(frames)} frames in {elapsed * 1000:.0f} ms, {delay}/100 s each")
    height = round(crop.height * WIDTH / crop.width)
    frames = [frame.resize((WIDTH, height), Image.LANCZOS).quantize(COLOURS, dither=Image.Dither.NONE)
              for frame in frames]
    os.makedirs(folder, exist_ok=True)
    frames[0].save(os.path.join(folder, f"{run.program}.gif"), save_all=True, append_images=frames[1:],
                   duration=delay * 10, loop=0, optimize=True)
