"""Reads the binary PPM pictures the window tests take (ImageMagick's import writes them)."""
import sys


def read_ppm(path):
    """The picture as (width, height, pixels): pixels are its rows' RGB bytes, top to bottom.
    Exits with status 2 when the file is no 8-bit binary PPM."""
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
