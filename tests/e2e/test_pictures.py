"""The two judgements of a drawing area: a scene drawn as at the start (lit)
and a scene in view however little light falls on it, which the abuse asks
for once the camera may look from anywhere. Each case is a picture of the
window as opened: black drawing area, light decoration around it."""
import unittest

import numpy as np

from . import pictures
from .layout import VIEWER

AREA = VIEWER.drawing_area()


def window(paint=None):
    pixels = np.full((VIEWER.height, VIEWER.width, 3), 220, np.uint8)
    area = AREA.crop(pixels)
    area[:] = 0
    if paint:
        paint(area)
    return pixels


def fill(value, rows=slice(None), columns=slice(None)):
    def paint(area):
        area[rows, columns] = value
    return paint


def drops(count, value=200):
    # Two by two pixels each, as the rain's drops are after view all.
    def paint(area):
        for k in range(count):
            area[20 + 30 * k:22 + 30 * k, 40 + 35 * k:42 + 35 * k] = value
    return paint


# name, the drawing area's paint, drawn as at the start, in view.
CASES = [
    ("never drawn, or looking at nothing", None, False, False),
    ("white: a GL widget that never painted", fill(255), False, False),
    ("the start: the water lit over half the area", fill((153, 153, 204), slice(100, 300)), True, True),
    # Seed 1880768662: view all from just below the water, its back lit by
    # the headlight alone at a grazing angle.
    ("the water's back from below, grazing", fill((39, 39, 49), slice(100, 140)), False, True),
    ("the water edge-on: a one-pixel band, ambient light only", fill(10, 180, slice(60, 360)), False, True),
    ("the water exactly edge-on: ten drops alone", drops(10), False, True),
    ("a handful of stray pixels", fill(200, 5, slice(0, 5)), False, False),
]


class DrawingAreaJudgements(unittest.TestCase):
    def test_cases(self):
        for name, paint, drawn, in_view in CASES:
            with self.subTest(name):
                pixels = window(paint)
                self.assertEqual(pictures.drawn(pixels), drawn)
                self.assertEqual(pictures.in_view(pixels), in_view)

    def test_only_the_drawing_area_counts(self):
        # The decoration is light whatever the scene shows; a brighter one
        # (or a lit strip just outside the drawing area) shows no scene.
        pixels = window()
        pixels[:, :AREA.x] = 255
        pixels[AREA.y + AREA.height:, :] = 180
        self.assertFalse(pictures.in_view(pixels))
        self.assertFalse(pictures.drawn(pixels))

    def test_described_as_judged(self):
        for paint, words in [(None, "drawing area black: never drawn"),
                             (fill((39, 39, 49), slice(100, 140)), "drawn dimly: little of it lit"),
                             (fill((153, 153, 204), slice(100, 300)), "drawn")]:
            with self.subTest(words):
                self.assertEqual(pictures.describe(window(paint)).split(";")[0], "500x390, " + words)


if __name__ == "__main__":
    unittest.main()
