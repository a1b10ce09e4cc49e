"""An .exe's resources as Explorer reads them, through icoutils' wrestool:
the types it holds, the pictures of its icon, and its version resource."""

import io
import re
import struct
import subprocess

from PIL import Image

# Resource types by number (winuser.h).
ICON_GROUP, VERSION, MANIFEST = 14, 16, 24
FIXED_SIGNATURE = 0xFEEF04BD


def types(exe):
    """The resource types the .exe holds, by number."""
    listing = subprocess.run(["wrestool", "-l", exe], capture_output=True, text=True, timeout=60).stdout
    return {int(number) for number in re.findall(r"--type=(\d+)", listing)}


def extract(exe, kind, raw=False):
    """The first resource of a type as wrestool writes it: an icon group as
    a whole .ico file; raw, as the .exe holds it."""
    command = ["wrestool", "-x", f"--type={kind}", *(["--raw"] if raw else []), exe]
    return subprocess.run(command, capture_output=True, timeout=60).stdout


def icon_pictures(exe):
    """The first icon's pictures as RGBA, by (width, height)."""
    data = extract(exe, ICON_GROUP)
    if not data:
        return {}
    icon = Image.open(io.BytesIO(data))
    return {size: icon.ico.getimage(size).convert("RGBA") for size in icon.ico.sizes()}


def _align(offset):
    return (offset + 3) & ~3


def _block(data, offset):
    """One VS_VERSIONINFO-style block at offset: its key, its value (text
    or bytes) and its children."""
    length, value_length, text = struct.unpack_from("<HHH", data, offset)
    end = offset + length
    key_end = offset + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[offset + 6:key_end].decode("utf-16-le")
    value_start = _align(key_end + 2)
    # A text value's length counts UTF-16 units, its terminator included.
    value_size = value_length * 2 if text else value_length
    value = data[value_start:value_start + value_size]
    if text:
        value = value.decode("utf-16-le").rstrip("\0")
    children = []
    child = _align(value_start + value_size)
    while child < end:
        block = _block(data, child)
        children.append(block)
        child = _align(child + struct.unpack_from("<H", data, child)[0])
    return key, value, children


def version(exe):
    """The version resource: (file version, product version, strings), the
    versions as four numbers, the strings of its first language; None
    without one."""
    data = extract(exe, VERSION, raw=True)
    if not data:
        return None
    key, fixed, children = _block(data, 0)
    if key != "VS_VERSION_INFO" or len(fixed) < 24 or struct.unpack_from("<I", fixed)[0] != FIXED_SIGNATURE:
        return None
    file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<IIII", fixed, 8)

    def numbers(ms, ls):
        return (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for name, _, tables in children:
        if name == "StringFileInfo" and tables:
            strings = {field: value for field, value, _ in tables[0][2]}
    return numbers(file_ms, file_ls), numbers(product_ms, product_ls), strings
