"""Where SoQt's examiner viewer puts its parts inside its top-level window.

The viewer fills the window: a column of thumbwheel and panel on the left,
the column of viewer buttons on the right, wheels and their labels along the
bottom, and the GL drawing area in what is left. Every length is in device-
independent pixels; on a scaled desktop (ratio 2 or 1.5) each is that many
display pixels.
"""
from dataclasses import dataclass


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    def crop(self, pixels):
        """The part of a picture (an array of rows) inside the rectangle."""
        return pixels[self.y:self.y + self.height, self.x:self.x + self.width]

    def centre(self):
        return (self.x + self.width // 2, self.y + self.height // 2)


@dataclass(frozen=True)
class ViewerLayout:
    # Whether a picture of the window shows the decoration (the viewer's
    # parts around the drawing area).
    decorated = True
    # The window as the program opens it.
    width: int = 500
    height: int = 390
    # The left and right columns, and the bottom row.
    side: int = 30
    bottom: int = 30
    # The left column is a plain panel down to where its wheel begins.
    left_panel_height: int = 240
    # The right-hand buttons, from the top, one every pitch pixels.
    button_pitch: int = 30
    buttons: tuple = ("arrow", "hand", "home", "set home", "view all", "seek", "camera")

    def size(self):
        return (self.width, self.height)

    def drawing_area(self, width=None, height=None):
        """The GL drawing area of a window of the given size (default: the
        window as opened)."""
        width = self.width if width is None else width
        height = self.height if height is None else height
        return Rect(self.side, 0, width - 2 * self.side, height - self.bottom)

    def left_panel(self):
        return Rect(0, 0, self.side, self.left_panel_height)

    def button_column(self):
        return Rect(self.width - self.side, 0, self.side, self.button_pitch * len(self.buttons))

    def bottom_row(self):
        return Rect(0, self.height - self.bottom, self.width, self.bottom)

    def button(self, name):
        """Where to click the named viewer button (window coordinates)."""
        index = self.buttons.index(name)
        return Rect(self.width - self.side, index * self.button_pitch, self.side, self.button_pitch).centre()

    def in_drawing_area(self, x, y):
        """A point given from the drawing area's top left, in the window."""
        area = self.drawing_area()
        return (area.x + x, area.y + y)


VIEWER = ViewerLayout()


class DrawingAreaOnly:
    """The layout of a picture that holds the drawing area alone, as Wine's
    hidden GL window does (capture.WineCapture)."""
    decorated = False

    def drawing_area(self, width, height):
        return Rect(0, 0, width, height)


DRAWING_AREA_ONLY = DrawingAreaOnly()
