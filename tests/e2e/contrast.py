#!/usr/bin/env python3
"""Reads a PPM screenshot of a piece of text and prints its background, the most common colour,
and the contrast ratio (1 to 21, as the accessibility guidelines count it) of the pixel that
stands out most from it: "R,G,B RATIO".
Usage: contrast.py FILE.ppm"""
import sys
from collections import Counter

from ppm import read_ppm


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
    _, _, pixels = read_ppm(sys.argv[1])
    counts = Counter(tuple(pixels[i:i + 3]) for i in range(0, len(pixels), 3))
    background = counts.most_common(1)[0][0]
    best = max(contrast(colour, background) for colour in counts)
    print("%d,%d,%d %.2f" % (background + (best,)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
