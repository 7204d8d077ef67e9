#!/usr/bin/env python3
"""Reads a PPM screenshot of a piece of text and prints its background, the most common colour,
and the contrast ratio (1 to 21, as the accessibility guidelines count it) of the pixel that
stands out most from it: "R,G,B RATIO".
Usage: contrast.py FILE.ppm"""
import sys
from collections import Counter


def read_ppm(name):
    with open(name, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    while len(fields) < 4:
        while data[position:position + 1].isspace():
            position += 1
        if data[position:position + 1] == b"#":
            position = data.index(b"\n", position)
            continue
        end = position
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit("not an 8-bit P6 file: %s" % name)
    width, height = int(fields[1]), int(fields[2])
    pixels = data[position + 1:position + 1 + 3 * width * height]
    return [tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3)]


def luminance(colour):
    def channel(value):
        value /= 255.0
        return value / 12.92 if value <= 0.03928 else ((value + 0.055) / 1.055) ** 2.4
    red, green, blue = (channel(c) for c in colour)
    return 0.2126 * red + 0.7152 * green + 0.0722 * blue


def contrast(a, b):
    lighter, darker = sorted((luminance(a), luminance(b)), reverse=True)
    return (lighter + 0.05) / (darker + 0.05)


def main():
    counts = Counter(read_ppm(sys.argv[1]))
    background = counts.most_common(1)[0][0]
    best = max(contrast(colour, background) for colour in counts)
    print("%d,%d,%d %.2f" % (background + (best,)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
