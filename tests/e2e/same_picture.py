#!/usr/bin/env python3
"""Compares two pictures of a window (binary PPM files, as ImageMagick's import writes them),
leaving out one rectangle (x,y,width,height: a caret that blinks). Exit status 0 when every other
pixel is equal, 1 otherwise, with the number of differing pixels and the rectangle they span; 2
when a file is no 8-bit binary PPM.
Usage: same_picture.py FIRST.ppm SECOND.ppm X,Y,WIDTH,HEIGHT"""

import sys

from ppm import read_ppm


def main():
    first, second = read_ppm(sys.argv[1]), read_ppm(sys.argv[2])
    left, top, width, height = (int(v) for v in sys.argv[3].split(","))
    if first[:2] != second[:2]:
        print(f"sizes differ: {first[0]}x{first[1]} and {second[0]}x{second[1]}")
        return 1
    w, h = first[:2]
    a, b = first[2], second[2]
    differing = 0
    box = [w, h, -1, -1]
    for y in range(h):
        row = slice(3 * w * y, 3 * w * (y + 1))
        if a[row] == b[row]:
            continue
        for x in range(w):
            if left <= x < left + width and top <= y < top + height:
                continue
            i = 3 * (w * y + x)
            if a[i : i + 3] != b[i : i + 3]:
                differing += 1
                box = [min(box[0], x), min(box[1], y), max(box[2], x), max(box[3], y)]
    if differing:
        print(f"{differing} pixels differ, within x {box[0]}..{box[2]}, y {box[1]}..{box[3]}")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
