#!/usr/bin/env python3
"""Compares two pictures of a window (binary PPM files, as ImageMagick's import writes them),
leaving out one rectangle (x,y,width,height: a caret that blinks). Exit status 0 when every other
pixel is equal, 1 otherwise, with the number of differing pixels and the rectangle they span; 2
when a file is no 8-bit binary PPM.
Usage: same_picture.py FIRST.ppm SECOND.ppm X,Y,WIDTH,HEIGHT"""

import sys


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields = []
    position = 0
    # The header: magic, width, height, maximum value, each after white space and comments.
    while len(fields) < 4:
        while data[position : position + 1].isspace():
            position += 1
        if data[position : position + 1] == b"#":
            position = data.index(b"\n", position) + 1
            continue
        end = position
        while not data[end : end + 1].isspace():
            end += 1
        fields.append(data[position:end])
        position = end
    if fields[0] != b"P6" or int(fields[3]) > 255:
        print(f"{path}: not an 8-bit binary PPM file", file=sys.stderr)
        sys.exit(2)
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[position + 1 : position + 1 + 3 * width * height]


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
