"""Screenshots as arrays (rows x columns x RGB, uint8) and the checks that
the scenarios make on them. Values are compared as fractions of full scale
(0 to 1), as a viewer's colours are."""
import numpy as np
from PIL import Image, ImageFilter

from .layout import VIEWER


def load(path):
    with Image.open(path) as image:
        return np.asarray(image.convert("RGB"))


def save(pixels, path):
    Image.fromarray(pixels).save(path)


def size(pixels):
    """(width, height), as windows are measured."""
    return (pixels.shape[1], pixels.shape[0])


def _fractions(pixels):
    return pixels.astype(np.float64) / 255.0


# A drawn scene: at least LIT of the drawing area brighter than a fifth of
# full scale on its black background, and under half of it white, which a
# GL widget shows that never painted (Qt's wayland platform).
LIT = 0.01


def drawn_area(area):
    """Whether a drawing area's picture shows a scene."""
    if area.size == 0:
        return False
    bright = _fractions(area).max(axis=2)
    return bool((bright > 0.2).mean() >= LIT and (bright > 0.95).mean() < 0.5)


def drawn(pixels, layout=VIEWER):
    """Whether the drawing area of a window's picture shows a scene."""
    return drawn_area(layout.drawing_area(*size(pixels)).crop(pixels))


# Some of the scene in view, however the light falls on it: at least SHOWN
# of the drawing area lighter than its black background, which a surface
# lit by the ambient light alone is (seen edge-on, or its back from below,
# out of the lights' reach), and not the white of a GL widget that never
# painted. A water surface seen almost edge-on is a thin band and a few
# drops, so SHOWN is small; the area of a frame never drawn is all black.
SHOWN = 0.0001
DIM = 0.02


def in_view(pixels, layout=VIEWER):
    """Whether the drawing area of a window's picture shows any of the
    scene, lit or not."""
    area = layout.drawing_area(*size(pixels)).crop(pixels)
    if area.size == 0:
        return False
    bright = _fractions(area).max(axis=2)
    return bool((bright > DIM).mean() >= SHOWN and (bright > 0.95).mean() < 0.5)


def decoration(pixels, layout=VIEWER):
    """Which parts of the viewer's decoration stand where the layout puts
    them, by name: above the left wheel a plain, light panel (not the black
    drawing area); icons in the right-hand button column; wheels and labels
    along the bottom."""
    if not layout.decorated:
        return {}
    if size(pixels) != layout.size():
        return {"window size": False}
    panel = _fractions(layout.left_panel().crop(pixels))
    buttons = _fractions(layout.button_column().crop(pixels))
    bottom = _fractions(layout.bottom_row().crop(pixels))
    return {
        "plain left panel": bool(panel.std() < 0.01 and panel.mean() > 0.5),
        "buttons on the right": bool(buttons.std() > 0.1),
        "wheels along the bottom": bool(bottom.std() > 0.1),
    }


def decorated(pixels, layout=VIEWER):
    return all(decoration(pixels, layout).values())


def differing(a, b):
    """How many pixels differ in any channel; every pixel when the sizes differ."""
    if a.shape != b.shape:
        return max(a.shape[0] * a.shape[1], b.shape[0] * b.shape[1])
    return int(np.count_nonzero((a != b).any(axis=2)))


def rmse(a, b):
    """Root mean square of the channel differences, 0 to 1."""
    return float(np.sqrt(np.mean((_fractions(a) - _fractions(b)) ** 2)))


def resized(pixels, width, height):
    return np.asarray(Image.fromarray(pixels).resize((width, height), Image.LANCZOS))


def blurred(pixels, sigma=1.0):
    return np.asarray(Image.fromarray(pixels).filter(ImageFilter.GaussianBlur(sigma)))


def describe(pixels, layout=VIEWER):
    """A few words on a picture for a failure report."""
    if pixels is None:
        return "none could be taken"
    width, height = size(pixels)
    words = f"{width}x{height}, " + ("drawn" if drawn(pixels, layout) else "drawn dimly: little of it lit"
                                       if in_view(pixels, layout) else "drawing area black: never drawn")
    missing = [part for part, ok in decoration(pixels, layout).items() if not ok]
    if missing:
        words += "; not as laid out at the start: " + ", ".join(missing)
    return words
