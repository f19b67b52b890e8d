#!/usr/bin/env python3
"""Draws the pictures of the resource library and writes them in the forms
Windows reads: the program icon (quorvex.ico), the launcher's picture buttons
(INSTALL, UPDATE and HELP, each with the states U up, D down, F focused and
X disabled, as .bmp) and the three animation clips of the progress dialog
(clip144.avi transfer, clip146.avi connecting, clip180.avi schedule update:
uncompressed 8-bit palettised AVI, the form the animation control plays
everywhere).

    make_artwork.py OUTPUT_FOLDER

Everything is drawn here from simple shapes; the output is the same on every
run, so the build can treat it like any generated source.
"""
import math
import os
import struct
import sys

# ---- palette: every picture uses these colours (index = position)

PALETTE = [
    (255, 0, 255),    # 0 transparent key (clip background, icon mask)
    (0, 0, 0),        # 1 black
    (255, 255, 255),  # 2 white
    (128, 128, 128),  # 3 grey
    (192, 192, 192),  # 4 light grey
    (64, 64, 64),     # 5 dark grey
    (0, 84, 166),     # 6 blue
    (74, 144, 226),   # 7 light blue
    (22, 140, 72),    # 8 green
    (110, 200, 120),  # 9 light green
    (224, 160, 32),   # 10 amber
    (250, 220, 120),  # 11 light amber
    (200, 48, 40),    # 12 red
    (236, 236, 236),  # 13 paper
    (245, 245, 245),  # 14 dialog face
    (160, 104, 40),   # 15 brown
]
PALETTE += [(0, 0, 0)] * (256 - len(PALETTE))
KEY, BLACK, WHITE, GREY, LIGHT, DARK, BLUE, SKY, GREEN, LEAF, AMBER, SUN, RED, PAPER, FACE, BROWN = range(16)


class Canvas:
    def __init__(self, width, height, fill=KEY):
        self.w, self.h = width, height
        self.px = [[fill] * width for _ in range(height)]

    def dot(self, x, y, c):
        x, y = int(round(x)), int(round(y))
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = c

    def rect(self, x0, y0, x1, y1, c):
        for y in range(max(0, int(y0)), min(self.h, int(y1))):
            for x in range(max(0, int(x0)), min(self.w, int(x1))):
                self.px[y][x] = c

    def frame(self, x0, y0, x1, y1, c):
        self.rect(x0, y0, x1, y0 + 1, c)
        self.rect(x0, y1 - 1, x1, y1, c)
        self.rect(x0, y0, x0 + 1, y1, c)
        self.rect(x1 - 1, y0, x1, y1, c)

    def disc(self, cx, cy, r, c):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 <= r * r:
                    self.dot(x, y, c)

    def ring(self, cx, cy, r, width, c, start=0.0, end=360.0):
        for y in range(int(cy - r - 1), int(cy + r + 2)):
            for x in range(int(cx - r - 1), int(cx + r + 2)):
                d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
                a = math.degrees(math.atan2(cy - (y + 0.5), x + 0.5 - cx)) % 360
                inside = start <= a <= end if start <= end else (a >= start or a <= end)
                if r - width <= d <= r and inside:
                    self.dot(x, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        steps = int(max(abs(x1 - x0), abs(y1 - y0)) * 2) + 1
        for i in range(steps + 1):
            t = i / steps
            x, y = x0 + (x1 - x0) * t, y0 + (y1 - y0) * t
            self.rect(x - width / 2, y - width / 2, x + width / 2 + 0.01, y + width / 2 + 0.01, c)

    def polygon(self, points, c):
        ys = [p[1] for p in points]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 1)):
            cross = []
            for (xa, ya), (xb, yb) in zip(points, points[1:] + points[:1]):
                if (ya <= y + 0.5 < yb) or (yb <= y + 0.5 < ya):
                    cross.append(xa + (y + 0.5 - ya) * (xb - xa) / (yb - ya))
            cross.sort()
            for a, b in zip(cross[::2], cross[1::2]):
                for x in range(int(round(a)), int(round(b))):
                    self.dot(x, y, c)

    def paste(self, other, ox, oy):
        for y in range(other.h):
            for x in range(other.w):
                if other.px[y][x] != KEY:
                    self.dot(ox + x, oy + y, other.px[y][x])


# ---- the pictures

def draw_printer(c, x, y, s=1.0):
    """A printer with a sheet of paper, about 28 x 24 at scale 1."""
    c.rect(x + 7 * s, y, x + 21 * s, y + 9 * s, PAPER)
    c.frame(x + 7 * s, y, x + 21 * s, y + 9 * s, GREY)
    c.rect(x, y + 8 * s, x + 28 * s, y + 19 * s, LIGHT)
    c.frame(x, y + 8 * s, x + 28 * s, y + 19 * s, DARK)
    c.rect(x + 2 * s, y + 10 * s, x + 26 * s, y + 11 * s, WHITE)
    c.rect(x + 22 * s, y + 12 * s, x + 25 * s, y + 14 * s, GREEN)
    c.rect(x + 5 * s, y + 16 * s, x + 23 * s, y + 24 * s, WHITE)
    c.frame(x + 5 * s, y + 16 * s, x + 23 * s, y + 24 * s, GREY)
    for row in (19, 21):
        c.rect(x + 8 * s, y + row * s, x + 20 * s, y + (row + 1) * s, SKY)


def draw_arrow_circle(c, cx, cy, r, colour):
    c.ring(cx, cy, r, max(2, r / 3), colour, 200, 100)
    tip = math.radians(100)
    bx, by = cx + (r - r / 6) * math.cos(tip), cy - (r - r / 6) * math.sin(tip)
    c.polygon([(bx - r / 2.2, by - r / 2.5), (bx + r / 6, by + r / 2.2), (bx + r / 2.5, by - r / 2.2)], colour)


def draw_globe(c, cx, cy, r):
    c.disc(cx, cy, r, SKY)
    c.polygon([(cx - r * .6, cy - r * .5), (cx - r * .1, cy - r * .7), (cx + r * .1, cy - r * .2),
               (cx - r * .2, cy + r * .1), (cx - r * .5, cy + r * .0)], LEAF)
    c.polygon([(cx + r * .2, cy + r * .1), (cx + r * .7, cy + r * .0), (cx + r * .6, cy + r * .5),
               (cx + r * .25, cy + r * .7)], LEAF)
    c.ring(cx, cy, r, 1, BLUE)


def draw_computer(c, x, y):
    """A desktop computer, 30 x 30."""
    c.rect(x, y, x + 30, y + 21, LIGHT)
    c.frame(x, y, x + 30, y + 21, DARK)
    c.rect(x + 3, y + 3, x + 27, y + 17, BLUE)
    c.rect(x + 5, y + 5, x + 14, y + 7, SKY)
    c.rect(x + 11, y + 21, x + 19, y + 25, GREY)
    c.rect(x + 4, y + 25, x + 26, y + 30, LIGHT)
    c.frame(x + 4, y + 25, x + 26, y + 30, DARK)


def draw_server(c, x, y):
    """The update server, a tower 22 x 34."""
    c.rect(x, y, x + 22, y + 34, LIGHT)
    c.frame(x, y, x + 22, y + 34, DARK)
    for row in range(4):
        c.rect(x + 3, y + 4 + row * 6, x + 19, y + 7 + row * 6, GREY)
        c.rect(x + 15, y + 5 + row * 6, x + 17, y + 6 + row * 6, LEAF)


def draw_sheet(c, x, y):
    """A small document, 10 x 13."""
    c.rect(x, y, x + 10, y + 13, WHITE)
    c.frame(x, y, x + 10, y + 13, GREY)
    for row in (3, 6, 9):
        c.rect(x + 2, y + row, x + 8, y + row + 1, SKY)


def draw_calendar(c, x, y):
    c.rect(x, y, x + 28, y + 30, WHITE)
    c.frame(x, y, x + 28, y + 30, DARK)
    c.rect(x, y, x + 28, y + 8, RED)
    for row in range(3):
        for col in range(4):
            c.rect(x + 3 + col * 6, y + 11 + row * 6, x + 7 + col * 6, y + 15 + row * 6, LIGHT)
    c.rect(x + 15, y + 17, x + 19, y + 21, BLUE)


def draw_clock(c, cx, cy, r, angle):
    c.disc(cx, cy, r, WHITE)
    c.ring(cx, cy, r, 2, DARK)
    c.line(cx, cy, cx + r * .5 * math.cos(math.radians(60)), cy - r * .5 * math.sin(math.radians(60)), DARK, 2)
    c.line(cx, cy, cx + (r - 4) * math.cos(angle), cy - (r - 4) * math.sin(angle), RED, 1)


# Wide enough to fill the progress dialog's animation control.
CLIP_WIDTH = 360


def clip_transfer():
    """Catalogue, downloads and copying: a page travels from the server to the computer."""
    frames = []
    for i in range(16):
        c = Canvas(CLIP_WIDTH, 48)
        draw_server(c, 20, 7)
        draw_computer(c, CLIP_WIDTH - 50, 9)
        for k in range((CLIP_WIDTH - 110) // 15):
            c.rect(52 + k * 15, 29, 58 + k * 15, 30, GREY)
        t = i / 15
        x = 48 + t * (CLIP_WIDTH - 116)
        y = 18 - math.sin(t * math.pi) * 12
        draw_sheet(c, x, y)
        frames.append(c)
    return frames


def clip_connect():
    """Connecting: signals run from the computer to the globe and back."""
    frames = []
    for i in range(12):
        c = Canvas(CLIP_WIDTH, 48)
        draw_computer(c, 20, 9)
        draw_globe(c, CLIP_WIDTH - 40, 24, 18)
        c.line(56, 24, CLIP_WIDTH - 64, 24, GREY)
        for k in range(3):
            p = ((i / 12) + k / 3) % 1.0
            x = 58 + p * (CLIP_WIDTH - 124)
            c.disc(x, 24, 3, GREEN if k % 2 == 0 else SKY)
        frames.append(c)
    return frames


def clip_schedule():
    """Setting up the automatic updates: the clock turns beside the calendar, files go into the folder."""
    frames = []
    for i in range(12):
        c = Canvas(CLIP_WIDTH, 48)
        draw_calendar(c, 18, 9)
        draw_clock(c, 70, 24, 15, math.pi / 2 - i * (2 * math.pi / 12))
        # the folder on the right
        f = CLIP_WIDTH - 56
        c.rect(f, 14, f + 14, 18, AMBER)
        c.rect(f, 17, f + 36, 40, AMBER)
        c.frame(f, 17, f + 36, 40, BROWN)
        t = (i % 6) / 5
        draw_sheet(c, 100 + t * (f - 96), 20 - math.sin(t * math.pi) * 14)
        frames.append(c)
    return frames


def write_avi(path, frames, rate):
    w, h = frames[0].w, frames[0].h
    stride = (w + 3) & ~3
    size = stride * h

    def chunk(fourcc, data):
        pad = b'\0' if len(data) % 2 else b''
        return fourcc + struct.pack('<I', len(data)) + data + pad

    def lst(kind, data):
        return b'LIST' + struct.pack('<I', len(data) + 4) + kind + data

    bih = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, size, 0, 0, 256, 0)
    pal = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
    avih = struct.pack('<IIIIIIIIII4I', 1000000 // rate, size * rate, 0, 0x10, len(frames), 0, 1,
                       size, w, h, 0, 0, 0, 0)
    strh = struct.pack('<4s4sIHHIIIIIIIIhhhh', b'vids', b'DIB ', 0, 0, 0, 0, 1, rate, 0,
                       len(frames), size, 0xFFFFFFFF, 0, 0, 0, w, h)
    hdrl = lst(b'hdrl', chunk(b'avih', avih) + lst(b'strl', chunk(b'strh', strh) + chunk(b'strf', bih + pal)))
    movi_data = b''
    index = b''
    for f in frames:
        rows = b''.join(bytes(f.px[y]) + b'\0' * (stride - w) for y in range(h - 1, -1, -1))
        index += struct.pack('<4sIII', b'00db', 0x10, 4 + len(movi_data), len(rows))
        movi_data += chunk(b'00db', rows)
    body = b'AVI ' + hdrl + lst(b'movi', movi_data) + chunk(b'idx1', index)
    with open(path, 'wb') as out:
        out.write(b'RIFF' + struct.pack('<I', len(body)) + body)


def write_bmp(path, canvas, background):
    """24-bit bitmap; the transparent key becomes the given background."""
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    rows = b''
    for y in range(h - 1, -1, -1):
        row = b''
        for x in range(w):
            r, g, b = PALETTE[canvas.px[y][x] if canvas.px[y][x] != KEY else background]
            row += bytes((b, g, r))
        rows += row + b'\0' * (stride - len(row))
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, 'wb') as out:
        out.write(b'BM' + struct.pack('<IHHI', 14 + len(header) + len(rows), 0, 0, 14 + len(header)))
        out.write(header + rows)


def icon_image(size):
    c = Canvas(size, size)
    s = size / 32
    draw_printer(c, 1 * s, 3 * s, s)
    c.disc(23 * s, 23 * s, 8.5 * s, WHITE)
    draw_arrow_circle(c, 23 * s, 23 * s, 7.5 * s, GREEN)
    return c


def write_ico(path, images):
    """Icons with 8-bit colour and a transparency mask."""
    entries, blobs = b'', b''
    offset = 6 + 16 * len(images)
    for c in images:
        w, h = c.w, c.h
        stride = (w + 3) & ~3
        mask_stride = ((w + 31) // 32) * 4
        xor = b''.join(bytes(WHITE if v == KEY else v for v in c.px[y]) + b'\0' * (stride - w)
                       for y in range(h - 1, -1, -1))
        mask = b''
        for y in range(h - 1, -1, -1):
            bits = bytearray(mask_stride)
            for x in range(w):
                if c.px[y][x] == KEY:
                    bits[x // 8] |= 0x80 >> (x % 8)
            mask += bytes(bits)
        header = struct.pack('<IiiHHIIiiII', 40, w, h * 2, 1, 8, 0, len(xor) + len(mask), 0, 0, 256, 0)
        pal = b''.join(struct.pack('BBBB', b, g, r, 0) for r, g, b in PALETTE)
        blob = header + pal + xor + mask
        entries += struct.pack('<BBBBHHII', w, h, 0, 0, 1, 8, len(blob), offset)
        offset += len(blob)
        blobs += blob
    with open(path, 'wb') as out:
        out.write(struct.pack('<HHH', 0, 1, len(images)) + entries + blobs)


# ---- the launcher's picture buttons

GLYPH_QUESTION = ["01110", "10001", "00001", "00110", "00100", "00000", "00100"]


def button_pictures(name, w, h):
    pic = Canvas(w, h)
    if name == 'INSTALL':
        # a disc going into the printer
        draw_printer(pic, 10, 18, 1.0)
        pic.disc(24, 13, 11, LIGHT)
        pic.ring(24, 13, 11, 1, GREY)
        pic.ring(20, 9, 5, 2, WHITE, 90, 180)
        pic.disc(24, 13, 3, FACE)
        pic.ring(24, 13, 3, 1, GREY)
    elif name == 'UPDATE':
        draw_globe(pic, 19, 17, 14)
        draw_printer(pic, 22, 22, 0.85)
        pic.polygon([(33, 2), (41, 2), (41, 10), (45, 10), (37, 18), (29, 10), (33, 10)], GREEN)
    else:
        pic.disc(w / 2, h / 2, min(w, h) / 2 - 3, BLUE)
        cell = 2
        gx = w / 2 - len(GLYPH_QUESTION[0]) * cell / 2
        gy = h / 2 - len(GLYPH_QUESTION) * cell / 2
        for row, bits in enumerate(GLYPH_QUESTION):
            for col, bit in enumerate(bits):
                if bit == '1':
                    pic.rect(gx + col * cell, gy + row * cell, gx + (col + 1) * cell, gy + (row + 1) * cell, WHITE)
    states = {}
    for state in 'UDFX':
        c = Canvas(w, h, FACE)
        shift = 1 if state == 'D' else 0
        c.paste(pic, shift, shift)
        if state == 'X':
            for y in range(h):
                for x in range(w):
                    if c.px[y][x] != FACE:
                        c.px[y][x] = GREY if (x + y) % 2 == 0 else FACE
        if state == 'D':
            c.frame(0, 0, w, h, DARK)
            c.frame(1, 1, w - 1, h - 1, GREY)
        else:
            c.rect(0, 0, w, 1, WHITE)
            c.rect(0, 0, 1, h, WHITE)
            c.rect(0, h - 1, w, h, DARK)
            c.rect(w - 1, 0, w, h, DARK)
            c.rect(1, h - 2, w - 1, h - 1, GREY)
            c.rect(w - 2, 1, w - 1, h - 1, GREY)
        if state == 'F':
            for x in range(3, w - 3, 2):
                c.dot(x, 3, BLACK)
                c.dot(x, h - 4, BLACK)
            for y in range(3, h - 3, 2):
                c.dot(3, y, BLACK)
                c.dot(w - 4, y, BLACK)
        states[state] = c
    return states


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    write_avi(os.path.join(out, 'clip144.avi'), clip_transfer(), 10)
    write_avi(os.path.join(out, 'clip146.avi'), clip_connect(), 10)
    write_avi(os.path.join(out, 'clip180.avi'), clip_schedule(), 8)
    write_ico(os.path.join(out, 'quorvex.ico'), [icon_image(32), icon_image(16)])
    for name, w, h in (('INSTALL', 48, 48), ('UPDATE', 48, 48), ('HELP', 32, 28)):
        for state, canvas in button_pictures(name, w, h).items():
            write_bmp(os.path.join(out, name + state + '.bmp'), canvas, FACE)


if __name__ == '__main__':
    main()
