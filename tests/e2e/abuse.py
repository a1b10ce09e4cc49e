"""The abuse: while the simulation runs, the real window gets a long random
stream of key strokes (letters other than p, r and e, digits, arrows,
Escape, Home, with Shift, Control and Alt held and let go in between), drags
with buttons 1 and 2, wheel turns and window resizes. The program must stay
up, come back to its layout at its first size, still answer p and r, and
exit 0 on e.

KESTREL_ABUSE_KEYS: key strokes to send (default 500; each a press and a
release). KESTREL_ABUSE_SEED: the stream's seed (default: drawn; printed, so
that a failure can be replayed: the stream depends on the seed and the
window's size alone).

Button 3 is left out: it opens the viewer's popup menu, which then takes the
keys, and what it does with them is Qt's business. The other buttons' clicks
land anywhere, the viewer's own buttons included, so the abuse may leave the
viewer in either viewing mode, with an orthographic camera or a new home
view, as a user would.
"""
import os
import random

from . import pictures

KEYS = list("abcdfghijklmnoqstuvwxyz0123456789") + ["Left", "Right", "Up", "Down", "Escape", "Home"]
MODIFIERS = ["Shift_L", "Shift_R", "Control_L", "Control_R", "Alt_L", "Alt_R"]
# xdotool words gathered before they are sent as one command.
CHAIN_WORDS = 400


class Stream:
    """The abuse as xdotool commands, drawn from one seeded generator."""

    def __init__(self, seed, window, width, height):
        self.rng = random.Random(seed)
        self.window, self.width, self.height = window, width, height
        self.held = set()
        self.counts = dict.fromkeys(["presses", "modifier events", "drags", "drag moves", "wheel turns", "resizes"], 0)

    def event(self):
        roll = self.rng.randrange(100)
        if roll < 10:
            return self.toggle_modifier()
        if roll < 14:
            return self.drag()
        if roll < 17:
            return self.wheel()
        if roll < 18:
            return self.resize()
        return self.stroke()

    def toggle_modifier(self):
        modifier = self.rng.choice(MODIFIERS)
        self.counts["modifier events"] += 1
        if modifier in self.held:
            self.held.remove(modifier)
            return ["keyup", "--delay", "0", modifier]
        self.held.add(modifier)
        return ["keydown", "--delay", "0", modifier]

    def release_modifiers(self):
        words = []
        for modifier in sorted(self.held):
            words += ["keyup", "--delay", "0", modifier]
            self.counts["modifier events"] += 1
        self.held.clear()
        return words

    def stroke(self):
        first = self.rng.choice(KEYS)
        if self.rng.randrange(8) == 0:
            # Two keys overlapping: the second goes down before the first is up.
            second = self.rng.choice(KEYS)
            self.counts["presses"] += 2
            return ["keydown", "--delay", "0", first, "keydown", "--delay", "0", second,
                    "keyup", "--delay", "0", first, "keyup", "--delay", "0", second]
        self.counts["presses"] += 1
        return ["keydown", "--delay", "0", first, "keyup", "--delay", "0", first]

    def pointer(self):
        return ["mousemove", "--window", self.window, self.rng.randrange(self.width), self.rng.randrange(self.height)]

    def drag(self):
        button = self.rng.choice((1, 2))
        moves = self.rng.randrange(2, 10)
        words = self.pointer() + ["mousedown", button]
        for _ in range(moves):
            words += ["mousemove_relative", "--", self.rng.randrange(-20, 21), self.rng.randrange(-20, 21)]
        self.counts["drags"] += 1
        self.counts["drag moves"] += moves
        return words + ["mouseup", button]

    def wheel(self):
        turns = self.rng.randrange(1, 5)
        button = self.rng.choice((4, 5))
        self.counts["wheel turns"] += turns
        return self.pointer() + ["click", button] * turns

    def resize(self):
        # From a sliver up to most of the screen.
        width, height = self.rng.choice([(1, 1), (40, 30), (120, 90),
                                         (self.rng.randrange(100, 700), self.rng.randrange(80, 530))])
        self.counts["resizes"] += 1
        return ["windowsize", self.window, width, height]


def abuse(run):
    strokes = int(os.environ.get("KESTREL_ABUSE_KEYS", 500))
    seed = int(os.environ.get("KESTREL_ABUSE_SEED") or random.SystemRandom().randrange(2 ** 32))
    with run.step("rest"):
        run.open_window()
        width, height = run.geometry()
    with run.step("the abuse"):
        run.note(f"seed {seed} (KESTREL_ABUSE_SEED={seed} replays the stream on a {width}x{height} window)")
        run.input.key("p")
        stream = Stream(seed, run.window, width, height)
        chain = []

        def send(chain):
            run.input.xdotool(*chain)
            run.require(run.process.poll() is None, "the program stays up under the abuse",
                        lambda: f"after {stream.counts['presses']} presses (seed {seed}): " + run.report())
        chain = []
        while stream.counts["presses"] < strokes:
            chain += stream.event()
            if len(chain) >= CHAIN_WORDS:
                send(chain)
                chain = []
        send(chain + stream.release_modifiers() + ["mouseup", 1, "mouseup", 2, "windowsize", run.window, width, height])
        run.note("sent " + ", ".join(f"{count} {what}" for what, count in stream.counts.items()) + f" (seed {seed})")

    # Back to a known viewer, whatever the abuse left: viewing mode (the hand
    # button), a click in the drawing area that stops a spin or spends a
    # pending seek, and once paused the whole scene in view (the view-all
    # button): neither Home nor the camera type can be trusted any more.
    with run.step("the viewer is laid out at its first size again"):
        laid_out = run.until("resized", lambda pixels: pictures.size(pixels) == (width, height)
                             and pictures.decorated(pixels, run.layout))
        run.require(laid_out is not None, f"the window at {width}x{height} with the viewer laid out in it as at the start",
                    lambda: f"seed {seed}; " + run.seen())
        run.give_focus()
        run.input.move_to(run.window, *run.layout.button("hand"))
        run.input.click(1)
        run.input.move_to(run.window, width // 2, height // 2)
        run.input.click(1)

    # The abuse may have left the camera looking at nothing (a black drawing
    # area is then right), so the picture is judged once the scene is in
    # view again: still, the simulation paused. The click above may have
    # spent a pending seek, whose flight goes on for a while and undoes a
    # view-all clicked before it lands: the camera then stays close in,
    # where after r a particle may start right in front of it and black out
    # the picture. So the camera is left to come to rest first, wherever it
    # looks. View all keeps the camera's direction, which may look at the
    # water's back from just below, lit by the headlight alone at a grazing
    # angle (seed 1880768662): dim but drawn. So from here the picture must
    # show the scene, however brightly.
    with run.step("after the abuse, p pauses"):
        run.input.key("p")
        landed = run.settled("landed", drawn=False)
        run.require(landed is not None, "after p the picture holds still, drawn or not", run.seen)
        run.input.move_to(run.window, *run.layout.button("view all"))
        run.input.click(1)
        framed = run.settled("framed", drawn=pictures.in_view)
        run.require(framed is not None, "after p and the view-all button the scene is in view and holds still",
                    run.seen)
    with run.step("after the abuse, r resets"):
        run.input.key("r")
        reset = run.changed_from(framed, "reset")
        run.require(reset is not None, "r changes the picture", run.seen)
        reset = run.settled("reset", drawn=pictures.in_view)
        run.require(reset is not None, "after r the picture holds still", run.seen)
    with run.step("after the abuse, p runs and pauses"):
        run.input.key("p")
        running = run.changed_from(reset, "running")
        run.require(running is not None, "p starts the simulation again", run.seen)
        run.input.key("p")
        run.require(run.settled("paused.again", drawn=pictures.in_view) is not None, "the second p pauses", run.seen)
    with run.step("after the abuse, e exits"):
        run.input.key("e")
        run.check_exit(0)
