// Draws Torvane's eight toolbar images (16 and 32 pixels) and its application icon (16 to 256
// pixels) and writes them as PNG files plus one Windows icon file. The build makes it
// (build/tools/icons/make_icons), and the test make_icons_reproduces_resources checks that it
// writes the committed files byte for byte. After a change to a picture, run it from the
// repository root and commit what it writes:
//
//   build/tools/icons/make_icons app/resources [/tmp/icons-sheet.png]
//
// Output: <dir>/icons/<name>.png, <name>@2x.png, torvane-<size>.png and <dir>/windows/Torvane.ico.
// The optional second argument also writes contact sheets (images scaled x8, nearest neighbour)
// for looking at the result: the given file, then "-2x" and "-app" variants beside it.
//
// The 16-pixel pictures are drawn pixel by pixel from the tables below, so nothing is blurred at
// the size the toolbar shows them. The larger ones are drawn with crisp rectangles and lines,
// and only curves are anti-aliased. No font is used: the output depends on this file alone and a
// rerun reproduces the committed images byte for byte.

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// A colour that may change from row to row (a vertical gradient) or from pixel to pixel.
using Shade = std::function<QRgb(int x, int y)>;

// Blends each channel linearly from a toward b and rounds to the nearest integer, alpha included;
// for example, channels 0 and 255 at t = 0.5 give lround(127.5) = 128. The gradients made by
// rows() come from here.
QRgb mix(QRgb a, QRgb b, double t)
{
    // Clamping makes rows outside a gradient's firstRow..lastRow take the end colour instead of
    // running past it.
    t = std::clamp(t, 0.0, 1.0);
    auto channel = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
    return qRgba(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)),
                 channel(qBlue(a), qBlue(b)), channel(qAlpha(a), qAlpha(b)));
}

// `colour` painted over `under` (source over), both unpremultiplied.
QRgb over(QRgb under, QRgb colour)
{
    // Standard source-over compositing on unpremultiplied colours. An opaque colour, or any colour
    // over a fully transparent pixel, is returned unchanged.
    const int alpha = qAlpha(colour);
    if (alpha == 255 || qAlpha(under) == 0)
        return colour;
    // a is the new colour's coverage and b is what still shows of the pixel under it. For example,
    // alpha 128 over an opaque pixel gives a ≈ 0.502, b ≈ 0.498 and out = 1, so the result is
    // opaque and about an even mix.
    const double a = alpha / 255.0;
    const double b = qAlpha(under) / 255.0 * (1 - a);
    // out is never zero here: this branch is reached only when the under pixel has nonzero alpha,
    // which makes b positive.
    const double out = a + b;
    // Each channel is the coverage-weighted sum divided by the combined coverage, which turns it
    // back into an unpremultiplied value.
    auto channel = [&](int s, int d) { return int(std::lround((s * a + d * b) / out)); };
    return qRgba(channel(qRed(colour), qRed(under)), channel(qGreen(colour), qGreen(under)),
                 channel(qBlue(colour), qBlue(under)), int(std::lround(out * 255)));
}

// A Shade that ignores position, so one colour fills every pixel it is asked for.
Shade solid(QRgb colour)
{
    return [colour](int, int) { return colour; };
}

// Top colour on firstRow, bottom colour on lastRow, linear in between.
Shade rows(QRgb top, QRgb bottom, int firstRow, int lastRow)
{
    // Captures by value, so the returned Shade stays valid after the arguments are gone, including
    // in the global palettes.
    return [=](int, int y) {
        // A gradient spanning zero or negative rows would divide by zero below; it yields the top
        // colour everywhere instead.
        if (lastRow <= firstRow)
            return top;
        return mix(top, bottom, double(y - firstRow) / double(lastRow - firstRow));
    };
}

// Keeps red, green and blue and replaces only alpha. stamp() uses it for half-covered pixels and
// closeLarge() for the soft edges of its bars.
QRgb withAlpha(QRgb colour, int alpha)
{
    return qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha);
}

// The shared colours: every picture takes its outlines and fills from here, which keeps the set
// in one style.
namespace Ink {
// Each value is a QRgb packed as 0xAARRGGBB.
constexpr QRgb kPaperLine = 0xff50565e; // outline of a white sheet
constexpr QRgb kPaper = 0xffffffff;
constexpr QRgb kPaperShade = 0xffeef0f3; // bottom of a sheet's fill
constexpr QRgb kFold = 0xffd5d9df;       // the folded-over corner
constexpr QRgb kText = 0xff99a1ab;       // lines of text on a white sheet
constexpr QRgb kBlueLine = 0xff1b4c93;
constexpr QRgb kBlueTop = 0xff72aef4;
constexpr QRgb kBlueBottom = 0xff2f6fcf;
constexpr QRgb kBlueFold = 0xffb9d5f8;
constexpr QRgb kBlueText = 0xffffffff;
constexpr QRgb kRedLine = 0xff8f1c16;
constexpr QRgb kRedTop = 0xfff47a6c;
constexpr QRgb kRedBottom = 0xffc7281f;
constexpr QRgb kFolderLine = 0xff98670a;
constexpr QRgb kFolderBackTop = 0xffefbd3e;
constexpr QRgb kFolderBackBottom = 0xffd99a1c;
constexpr QRgb kFolderFrontTop = 0xffffe48a;
constexpr QRgb kFolderFrontBottom = 0xfff5c23c;
constexpr QRgb kFolderHighlight = 0xfffff5c8;
constexpr QRgb kArrow = 0xff141414;
constexpr QRgb kDiskLine = 0xff17356c;
constexpr QRgb kDiskTop = 0xff4f83d6;
constexpr QRgb kDiskBottom = 0xff2c5cb0;
constexpr QRgb kDiskSlot = 0xff1d3d78;
constexpr QRgb kMetalTop = 0xffeef1f4;
constexpr QRgb kMetalBottom = 0xffb4bcc6;
constexpr QRgb kMetalLine = 0xff6d7782;
constexpr QRgb kBoardLine = 0xff6b4518;
constexpr QRgb kBoardTop = 0xffd9a766;
constexpr QRgb kBoardBottom = 0xffb57b35;
constexpr QRgb kDigitGreen = 0xff1f9b2b;
constexpr QRgb kDigitRed = 0xffd4261f;
constexpr QRgb kBarRed = 0xffd4261f;
constexpr QRgb kBarNavy = 0xff1c2c7e;
constexpr QRgb kGlyph = 0xffffffff;
constexpr QRgb kGutter = 0xffe2edfc;
constexpr QRgb kGutterLine = 0xffa8c3ea;
constexpr QRgb kNumber = 0xff1f5bbd;
} // namespace Ink

// Exits with status 1 straight away, so callers never continue after a failed check. Bad usage in
// main returns 2 instead.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "make_icons: %s\n", message.c_str());
    std::exit(1);
}

// --- Pixel art -------------------------------------------------------------------------------

using Palette = std::map<char, Shade>;

// One character per pixel; '.' is transparent, every other character must be in the palette.
QImage fromPixelArt(const std::vector<std::string>& art, const Palette& palette)
{
    // The picture is square: the row count sets both sides, and every row must be exactly that
    // many characters long.
    const int size = int(art.size());
    // The image is unpremultiplied ARGB32, so setPixel stores each QRgb from the palette exactly
    // as given.
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 0; y < size; ++y) {
        if (int(art[y].size()) != size)
            fail("pixel-art row " + std::to_string(y) + " is not " + std::to_string(size) +
                 " wide: " + art[y]);
        for (int x = 0; x < size; ++x) {
            const char c = art[y][x];
            // A '.' leaves the transparent fill from above in place.
            if (c == '.')
                continue;
            const auto ink = palette.find(c);
            if (ink == palette.end())
                fail(std::string("no colour for '") + c + "'");
            // The Shade is given the pixel's position, so a rows() entry sets the colour of each
            // art row by its y.
            image.setPixel(x, y, ink->second(x, y));
        }
    }
    return image;
}

// A small bitmap drawn onto a larger picture: '#' is full ink, '+' half-covered, '.' untouched.
void stamp(QImage& image, int left, int top, const std::vector<std::string>& glyph, QRgb ink)
{
    // The glyph's first row and column land on (left, top). Positions are not checked against the
    // image, so callers place glyphs where they fit.
    for (int y = 0; y < int(glyph.size()); ++y) {
        for (int x = 0; x < int(glyph[y].size()); ++x) {
            const char c = glyph[y][x];
            if (c == '.')
                continue;
            const QRgb under = image.pixel(left + x, top + y);
            // '+' halves the ink's alpha; with opaque ink that is 255 / 2 = 127, composited over
            // whatever is already there.
            image.setPixel(left + x, top + y,
                           over(under, c == '+' ? withAlpha(ink, qAlpha(ink) / 2) : ink));
        }
    }
}

// --- Crisp drawing for the larger sizes ------------------------------------------------------

// Drawing in whole pixels. Polygon vertices are pixel positions; their outline is a one-pixel
// line through those pixels and their fill covers the pixels inside it.
class Canvas
{
public:
    // The canvas starts fully transparent, so over() leaves the first ink on each pixel unchanged.
    explicit Canvas(int size) : image_(size, size, QImage::Format_ARGB32)
    {
        image_.fill(Qt::transparent);
    }

    QImage& image() { return image_; }
    int size() const { return image_.width(); }

    // Off-canvas pixels are dropped, so shapes may reach past the edges. Every write is
    // composited, so opaque ink replaces the pixel and translucent ink blends into it.
    void pixel(int x, int y, QRgb colour)
    {
        if (x < 0 || y < 0 || x >= size() || y >= size())
            return;
        image_.setPixel(x, y, over(image_.pixel(x, y), colour));
    }

    // Covers columns x..x+w-1 and rows y..y+h-1; a zero or negative width or height draws nothing.
    // The shade is asked at canvas positions, so a rows() gradient lines up with the canvas rows.
    void fill(int x, int y, int w, int h, const Shade& shade)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                pixel(i, j, shade(i, j));
    }
    // Wraps a single colour as a Shade and fills with it.
    void fill(int x, int y, int w, int h, QRgb colour) { fill(x, y, w, h, solid(colour)); }

    void frame(int x, int y, int w, int h, QRgb colour)
    {
        line(x, y, x + w - 1, y, colour);
        line(x, y + h - 1, x + w - 1, y + h - 1, colour);
        line(x, y, x, y + h - 1, colour);
        line(x + w - 1, y, x + w - 1, y + h - 1, colour);
    }

    // Bresenham's line with one error term handles every slope and direction, and both endpoints
    // are drawn. Worked example: from (0,0) to (3,1), dx = 3, dy = -1 and error starts at 2; the
    // steps give (0,0), (1,0), (2,1), (3,1).
    void line(int x0, int y0, int x1, int y1, QRgb colour)
    {
        const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
        const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
        // dy is negative, so error tracks the distance of the next candidate pixel from the true
        // line in both axes at once.
        int error = dx + dy;
        for (;;) {
            pixel(x0, y0, colour);
            if (x0 == x1 && y0 == y1)
                break;
            // Doubling keeps the arithmetic in integers. twice >= dy means a step along x keeps
            // the line closer, and twice <= dx means a step along y does; on diagonals both happen
            // in one pass.
            const int twice = 2 * error;
            if (twice >= dy) {
                error += dy;
                x0 += sx;
            }
            if (twice <= dx) {
                error += dx;
                y0 += sy;
            }
        }
    }

    // Scanline fill: for each row, find where the edges cross the horizontal through the pixel
    // centres, then fill between pairs of crossings. The outline is drawn afterwards so it always
    // lies on top of the fill.
    void polygon(const std::vector<QPoint>& points, const Shade& fillShade, QRgb outline)
    {
        // Fill the pixels whose centres lie inside the polygon through the vertices' centres.
        for (int y = 0; y < size(); ++y) {
            const double cy = y + 0.5;
            std::vector<double> crossings;
            for (size_t i = 0; i < points.size(); ++i) {
                // Vertices are shifted to pixel centres, so vertex (3,3) sits at (3.5,3.5) and a
                // pixel counts as inside when its own centre does.
                const QPointF a = QPointF(points[i]) + QPointF(0.5, 0.5);
                const QPointF b = QPointF(points[(i + 1) % points.size()]) + QPointF(0.5, 0.5);
                // An edge counts only when its ends straddle the row, with one end inclusive and
                // one exclusive. A vertex shared by two edges therefore counts once, and
                // horizontal edges never count. For the square (3,3) to (22,29), row 29 gets no
                // crossings; only its outline colours it.
                if ((a.y() <= cy && b.y() > cy) || (b.y() <= cy && a.y() > cy))
                    crossings.push_back(a.x() + (cy - a.y()) * (b.x() - a.x()) / (b.y() - a.y()));
            }
            // After sorting, consecutive pairs bound the inside spans (even-odd rule), so an
            // unmatched last crossing is ignored.
            std::sort(crossings.begin(), crossings.end());
            // A pixel x is filled when its centre x+0.5 lies between the two crossings. For
            // crossings 3.5 and 22.5 that is ceil(3) = 3 through floor(22) = 22.
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
                for (int x = int(std::ceil(crossings[i] - 0.5));
                     x <= int(std::floor(crossings[i + 1] - 0.5)); ++x)
                    pixel(x, y, fillShade(x, y));
        }
        // The last vertex joins back to the first, so callers list each corner once and do not
        // repeat the start.
        for (size_t i = 0; i < points.size(); ++i) {
            const QPoint a = points[i], b = points[(i + 1) % points.size()];
            line(a.x(), a.y(), b.x(), b.y(), outline);
        }
    }

private:
    QImage image_;
};

// Anti-aliased painting onto a canvas, for curves only.
class SmoothPainter : public QPainter
{
public:
    // A QPainter bound to the image with anti-aliasing on. Painting ends when the object is
    // destroyed, so Canvas's own pixel writes must not interleave with a live instance.
    explicit SmoothPainter(QImage& image) : QPainter(&image)
    {
        setRenderHint(QPainter::Antialiasing);
    }
};

// --- The toolbar images, 16 pixels -----------------------------------------------------------

const Palette kSheetPalette = {
    {'K', solid(Ink::kPaperLine)}, {'W', rows(Ink::kPaper, Ink::kPaperShade, 1, 15)},
    {'w', solid(Ink::kFold)},      {'g', solid(Ink::kText)},
    {'B', solid(Ink::kBlueLine)},  {'b', rows(Ink::kBlueTop, Ink::kBlueBottom, 4, 15)},
    {'l', solid(Ink::kBlueText)},
};

// Drawn with the shared sheet palette, whose paper gradient runs from row 1 to row 15.
QImage newSmall()
{
    return fromPixelArt(
        {
            "................",
            "..KKKKKKKK......",
            "..KWWWWWWKK.....",
            "..KWWWWWWKwK....",
            "..KWWWWWWKwwK...",
            "..KWWWWWWKKKKK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KWWWWWWWWWWK..",
            "..KKKKKKKKKKKK..",
        },
        kSheetPalette);
}

QImage openSmall()
{
    // The gradient rows match the art: the back of the folder shades over rows 6 to 14 and the
    // front over rows 11 to 14.
    const Palette palette = {
        {'A', solid(Ink::kArrow)},
        {'O', solid(Ink::kFolderLine)},
        {'y', rows(Ink::kFolderBackTop, Ink::kFolderBackBottom, 6, 14)},
        {'Y', rows(Ink::kFolderFrontTop, Ink::kFolderFrontBottom, 11, 14)},
        {'h', solid(Ink::kFolderHighlight)},
    };
    return fromPixelArt(
        {
            "....AAAAAA......",
            "..AA......AA....",
            ".A..........A...",
            ".A.........AAAAA",
            "............AAA.",
            ".OOOO........A..",
            "OyyyyOOOOOOOO...",
            "OyyyyyyyyyyyO...",
            "OyyyyyyyyyyyO...",
            "OyyOOOOOOOOOOOOO",
            "OyOhhhhhhhhhhhO.",
            "OyOYYYYYYYYYYYO.",
            "OOYYYYYYYYYYYO..",
            "OOYYYYYYYYYYYO..",
            "OYYYYYYYYYYYO...",
            "OOOOOOOOOOOOO...",
        },
        palette);
}

QImage saveSmall()
{
    // The blue body shades over rows 2 to 13 and the metal shutter over rows 9 to 13, its slot
    // drawn in 'd' on top.
    const Palette palette = {
        {'B', solid(Ink::kDiskLine)},
        {'b', rows(Ink::kDiskTop, Ink::kDiskBottom, 2, 13)},
        {'W', solid(Ink::kPaper)},
        {'g', solid(Ink::kText)},
        {'S', rows(Ink::kMetalTop, Ink::kMetalBottom, 9, 13)},
        {'d', solid(Ink::kDiskSlot)},
    };
    return fromPixelArt(
        {
            "................",
            ".BBBBBBBBBBBBB..",
            ".BbWWWWWWWWWWbB.",
            ".BbWggggggggWbB.",
            ".BbWWWWWWWWWWbB.",
            ".BbWggggggggWbB.",
            ".BbWWWWWWWWWWbB.",
            ".BbbbbbbbbbbbbB.",
            ".BbbbbbbbbbbbbB.",
            ".BbbSSSSSSSSbbB.",
            ".BbbSddSSSSSbbB.",
            ".BbbSddSSSSSbbB.",
            ".BbbSddSSSSSbbB.",
            ".BbbSSSSSSSSbbB.",
            ".BBBBBBBBBBBBBB.",
            "................",
        },
        palette);
}

// Uses 'B', 'b' and 'l' from the shared palette for the blue sheet in front, which overlaps the
// white sheet's lower right.
QImage copySmall()
{
    return fromPixelArt(
        {
            "KKKKKKKKKK......",
            "KWWWWWWWWK......",
            "KWggggggWK......",
            "KWWWWWWWWK......",
            "KWgggWBBBBBBBBBB",
            "KWWWWWBbbbbbbbbB",
            "KWgggWBbllllllbB",
            "KWWWWWBbbbbbbbbB",
            "KWgggWBbllllllbB",
            "KWWWWWBbbbbbbbbB",
            "KWgggWBbllllllbB",
            "KKKKKKBbbbbbbbbB",
            "......BbllllllbB",
            "......BbbbbbbbbB",
            "......BbllllbbbB",
            "......BBBBBBBBBB",
        },
        kSheetPalette);
}

QImage pasteSmall()
{
    // Copies the shared palette and adjusts it: 'b' is restarted at row 5 where this blue sheet
    // begins, and the board and clip colours are added.
    Palette palette = kSheetPalette;
    palette['b'] = rows(Ink::kBlueTop, Ink::kBlueBottom, 5, 15);
    palette['M'] = solid(Ink::kBoardLine);
    palette['n'] = rows(Ink::kBoardTop, Ink::kBoardBottom, 2, 14);
    palette['S'] = rows(Ink::kMetalTop, Ink::kMetalBottom, 0, 2);
    return fromPixelArt(
        {
            "....KKKKK.......",
            ".MMKSSSSSKMM....",
            ".MnKKKKKKKnM....",
            ".MnnnnnnnnnM....",
            ".MnnnnnnnnnM....",
            ".MnnnBBBBBBBBBB.",
            ".MnnnBbbbbbbbbB.",
            ".MnnnBbllllllbB.",
            ".MnnnBbbbbbbbbB.",
            ".MnnnBbllllllbB.",
            ".MnnnBbbbbbbbbB.",
            ".MnnnBbllllllbB.",
            ".MnnnBbbbbbbbbB.",
            ".MnnnBbllllbbbB.",
            ".MMMMBbbbbbbbbB.",
            ".....BBBBBBBBBB.",
        },
        palette);
}

QImage numberSmall()
{
    const Palette palette = {
        {'G', solid(Ink::kDigitGreen)},
        {'R', solid(Ink::kDigitRed)},
        {'r', solid(Ink::kBarRed)},
        {'N', solid(Ink::kBarNavy)},
    };
    return fromPixelArt(
        {
            ".rr....GG....NN.",
            ".rr...GGG....NN.",
            "rrrr.GGGG....NN.",
            "rrrr...GG....NN.",
            ".rr....GG....NN.",
            ".rr....GG....NN.",
            ".rr..GGGGGG..NN.",
            ".rr..........NN.",
            ".rr...RRRR...NN.",
            ".rr..RR..RR..NN.",
            ".rr..RR..RR..NN.",
            ".rr...RRRRR.NNNN",
            ".rr......RR.NNNN",
            ".rr.....RR...NN.",
            ".rr...RRR....NN.",
            ".rr..........NN.",
        },
        palette);
}

// The help and close art share one rounded frame: 'X' is the border, 'f' the fill shaded over rows
// 2 to 13, and 'W' the glyph. Only the colours passed in differ.
Palette roundedPalette(QRgb line, QRgb top, QRgb bottom)
{
    return {{'X', solid(line)}, {'f', rows(top, bottom, 2, 13)}, {'W', solid(Ink::kGlyph)}};
}

QImage helpSmall()
{
    return fromPixelArt(
        {
            "................",
            "...XXXXXXXXXX...",
            "..XffffffffffX..",
            ".XffffWWWWffffX.",
            ".XfffWWffWWfffX.",
            ".XfffffffWWfffX.",
            ".XffffffWWffffX.",
            ".XfffffWWfffffX.",
            ".XfffffWWfffffX.",
            ".XffffffffffffX.",
            ".XfffffWWfffffX.",
            ".XfffffWWfffffX.",
            ".XffffffffffffX.",
            "..XffffffffffX..",
            "...XXXXXXXXXX...",
            "................",
        },
        roundedPalette(Ink::kBlueLine, Ink::kBlueTop, Ink::kBlueBottom));
}

QImage closeSmall()
{
    return fromPixelArt(
        {
            "................",
            "...XXXXXXXXXX...",
            "..XffffffffffX..",
            ".XffffffffffffX.",
            ".XffWWffffWWffX.",
            ".XffWWWffWWWffX.",
            ".XfffWWWWWWfffX.",
            ".XffffWWWWffffX.",
            ".XffffWWWWffffX.",
            ".XfffWWWWWWfffX.",
            ".XffWWWffWWWffX.",
            ".XffWWffffWWffX.",
            ".XffffffffffffX.",
            "..XffffffffffX..",
            "...XXXXXXXXXX...",
            "................",
        },
        roundedPalette(Ink::kRedLine, Ink::kRedTop, Ink::kRedBottom));
}

// --- The toolbar images, 32 pixels -----------------------------------------------------------

// A sheet of paper with its top-right corner folded over, drawn into the box left..right,
// top..bottom (inclusive pixel positions).
void sheet(Canvas& canvas, int left, int top, int right, int bottom, int foldSize,
           const Shade& fillShade, QRgb foldColour, QRgb outline)
{
    // The top-right corner is cut along a diagonal from (foldX, top) to (right, foldY). For
    // newLarge, with right 26, top 1 and fold 7, that is (19,1) to (26,8).
    const int foldX = right - foldSize;
    const int foldY = top + foldSize;
    // The body is a pentagon without the cut corner. The fold triangle is drawn after it, so its
    // outline covers the shared diagonal.
    canvas.polygon({{left, top}, {foldX, top}, {right, foldY}, {right, bottom}, {left, bottom}},
                   fillShade, outline);
    canvas.polygon({{foldX, top}, {foldX, foldY}, {right, foldY}}, solid(foldColour), outline);
}

QImage newLarge()
{
    // A single white sheet filling most of the 32-pixel canvas, with its gradient running over the
    // sheet's own rows 1 to 30.
    Canvas canvas(32);
    sheet(canvas, 5, 1, 26, 30, 7, rows(Ink::kPaper, Ink::kPaperShade, 1, 30), Ink::kFold,
          Ink::kPaperLine);
    return canvas.image();
}

void curvedArrow(QImage& image, QPointF start, QPointF control1, QPointF control2, QPointF end,
                 double width, double headLength, double headHalfWidth, QRgb colour)
{
    // direction is the unit tangent of the cubic at its end (end minus control2), and across is
    // perpendicular to it. control2 must differ from end, or the normalisation divides by zero.
    SmoothPainter painter(image);
    QPointF direction = end - control2;
    direction /= std::hypot(direction.x(), direction.y());
    const QPointF across(-direction.y(), direction.x());
    // The shaft stops inside the head, so that its round end does not show beside the tip.
    QPainterPath shaft(start);
    shaft.cubicTo(control1, control2, end);
    // The flat cap ends the stroke squarely at end, the midpoint of the head's base, so nothing of
    // the shaft reaches past the head.
    painter.setPen(QPen(QColor::fromRgba(colour), width, Qt::SolidLine, Qt::FlatCap));
    painter.drawPath(shaft);
    QPainterPath head;
    // The tip lies headLength beyond end along the tangent. For openLarge's arrow, direction is
    // about (0.54, 0.84), so the tip lands near (23.5, 11.1).
    head.moveTo(end + direction * headLength);
    head.lineTo(end + across * headHalfWidth);
    head.lineTo(end - across * headHalfWidth);
    head.closeSubpath();
    // The head is filled only, so its tip stays a sharp point instead of being rounded by a pen.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(colour));
    painter.drawPath(head);
}

// Back of the folder with its tab first, then the slanted front over its lower part, then the
// arrow painted over both. The painter inside curvedArrow ends before this function returns the
// image.
QImage openLarge()
{
    Canvas canvas(32);
    canvas.polygon({{1, 11}, {9, 11}, {11, 13}, {24, 13}, {24, 30}, {1, 30}},
                   rows(Ink::kFolderBackTop, Ink::kFolderBackBottom, 11, 30), Ink::kFolderLine);
    // Row 19 is the front's top outline, so row 20 is the first visible fill row and takes the
    // highlight. The gradient starts below it at row 21.
    const Shade front = [](int x, int y) {
        if (y == 20)
            return Ink::kFolderHighlight;
        return rows(Ink::kFolderFrontTop, Ink::kFolderFrontBottom, 21, 29)(x, y);
    };
    canvas.polygon({{7, 19}, {31, 19}, {25, 30}, {1, 30}}, front, Ink::kFolderLine);
    // The second control point lies above the canvas (y = -0.5). This only shapes the curve;
    // painting outside the image is clipped.
    curvedArrow(canvas.image(), {5.5, 11.0}, {4.5, 2.0}, {16.0, -0.5}, {20.5, 6.5}, 2.2, 5.5, 4.2,
                Ink::kArrow);
    return canvas.image();
}

QImage saveLarge()
{
    Canvas canvas(32);
    // The body's top-right corner is cut from (26,2) to (29,5).
    canvas.polygon({{2, 2}, {26, 2}, {29, 5}, {29, 29}, {2, 29}},
                   rows(Ink::kDiskTop, Ink::kDiskBottom, 2, 29), Ink::kDiskLine);
    // The paper label covers columns 6 to 25 and rows 3 to 14, with text lines on rows 6, 9 and
    // 12.
    canvas.fill(6, 3, 20, 12, Ink::kPaper);
    for (const int y : {6, 9, 12})
        canvas.fill(8, y, 16, 1, Ink::kText);
    // The shutter spans columns 9 to 23 and rows 19 to 28. It is outlined on the top and sides
    // only; its bottom row meets the body's outline on row 29.
    canvas.fill(9, 19, 15, 10, rows(Ink::kMetalTop, Ink::kMetalBottom, 19, 28));
    canvas.line(9, 19, 23, 19, Ink::kMetalLine);
    canvas.line(9, 19, 9, 28, Ink::kMetalLine);
    canvas.line(23, 19, 23, 28, Ink::kMetalLine);
    canvas.fill(12, 21, 4, 6, Ink::kDiskSlot);
    return canvas.image();
}

// Draws one-pixel lines from left to right inclusive, one per entry in ys; only the last is
// shortened. For copyLarge's blue sheet, the lines run 15..27 and the last stops at 22.
void textLines(Canvas& canvas, int left, int right, const std::vector<int>& ys, QRgb colour,
               int lastShorterBy)
{
    for (size_t i = 0; i < ys.size(); ++i) {
        // end is inclusive, which is why the width passed to fill is end - left + 1.
        const int end = i + 1 == ys.size() ? right - lastShorterBy : right;
        canvas.fill(left, ys[i], end - left + 1, 1, colour);
    }
}

// The white sheet goes first and the blue one second, so the blue sheet covers the white sheet's
// lower right.
QImage copyLarge()
{
    Canvas canvas(32);
    sheet(canvas, 1, 1, 19, 23, 4, rows(Ink::kPaper, Ink::kPaperShade, 1, 23), Ink::kFold,
          Ink::kPaperLine);
    textLines(canvas, 4, 15, {7, 10, 13, 16, 19}, Ink::kText, 0);
    sheet(canvas, 12, 8, 30, 30, 4, rows(Ink::kBlueTop, Ink::kBlueBottom, 8, 30), Ink::kBlueFold,
          Ink::kBlueLine);
    textLines(canvas, 15, 27, {15, 18, 21, 24, 27}, Ink::kBlueText, 5);
    return canvas.image();
}

QImage pasteLarge()
{
    Canvas canvas(32);
    // The board is drawn first so the clip, the hole in the clip and the blue sheet all paint over
    // it.
    canvas.polygon({{3, 3}, {22, 3}, {22, 29}, {3, 29}},
                   rows(Ink::kBoardTop, Ink::kBoardBottom, 3, 29), Ink::kBoardLine);
    canvas.polygon({{9, 0}, {16, 0}, {18, 2}, {18, 6}, {7, 6}, {7, 2}},
                   rows(Ink::kMetalTop, Ink::kMetalBottom, 0, 6), Ink::kPaperLine);
    // The dark block fills columns 11 to 14 on rows 2 and 3, inside the clip drawn just above.
    canvas.fill(11, 2, 4, 2, Ink::kPaperLine);
    sheet(canvas, 11, 10, 29, 30, 4, rows(Ink::kBlueTop, Ink::kBlueBottom, 10, 30), Ink::kBlueFold,
          Ink::kBlueLine);
    textLines(canvas, 14, 26, {17, 20, 23, 26}, Ink::kBlueText, 5);
    return canvas.image();
}

QImage numberLarge()
{
    Canvas canvas(32);
    // The red bar spans all 32 rows in columns 3 to 5. The wider block over columns 1 to 7 on rows
    // 5 to 8 sits on it.
    canvas.fill(3, 0, 3, 32, Ink::kBarRed);
    canvas.fill(1, 5, 7, 4, Ink::kBarRed);
    canvas.fill(26, 0, 3, 32, Ink::kBarNavy);
    canvas.fill(24, 23, 7, 4, Ink::kBarNavy);
    // The green glyph covers rows 2 to 14 and the red one, placed below it, rows 17 to 29, both
    // starting at column 11.
    stamp(canvas.image(), 11, 2,
          {
              ".....###..",
              "...#####..",
              ".#######..",
              ".##..###..",
              ".....###..",
              ".....###..",
              ".....###..",
              ".....###..",
              ".....###..",
              ".....###..",
              ".....###..",
              ".#########",
              ".#########",
          },
          Ink::kDigitGreen);
    stamp(canvas.image(), 11, 17,
          {
              "..+####+..",
              ".########.",
              "+##+..+##+",
              "###....###",
              "###....###",
              "+##+..+###",
              ".#########",
              "..+####+##",
              ".......###",
              "......+##+",
              ".....+###.",
              ".+#####+..",
              ".#####+...",
          },
          Ink::kDigitRed);
    return canvas.image();
}

QImage roundedSquareLarge(QRgb line, QRgb top, QRgb bottom)
{
    // Drawn with QPainter directly instead of Canvas, because the rounded corners need
    // anti-aliasing.
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    SmoothPainter painter(image);
    QLinearGradient gradient(0, 2, 0, 30);
    gradient.setColorAt(0, QColor::fromRgba(top));
    gradient.setColorAt(1, QColor::fromRgba(bottom));
    painter.setBrush(gradient);
    painter.setPen(QPen(QColor::fromRgba(line), 1.0));
    // With a one-pixel pen centred on the half-pixel rectangle from 1.5 to 30.5, the border fills
    // exactly pixel rows and columns 1 and 30.
    painter.drawRoundedRect(QRectF(1.5, 1.5, 29, 29), 5, 5);
    return image;
}

QImage helpLarge()
{
    QImage image = roundedSquareLarge(Ink::kBlueLine, Ink::kBlueTop, Ink::kBlueBottom);
    stamp(image, 10, 8,
          {
              "..+######+..",
              ".##########.",
              "+###+..+###+",
              "###......###",
              ".........###",
              "........+##+",
              "......+####.",
              ".....####+..",
              "....+###....",
              "....###.....",
              "....###.....",
              "............",
              "............",
              "....###.....",
              "....###.....",
              "....###.....",
          },
          Ink::kGlyph);
    return image;
}

QImage closeLarge()
{
    // down is the distance of (x, y) from the diagonal x == y, and up from the diagonal x + y ==
    // 31. Within distance 1 a pixel is fully set, which gives three pixels across. At exactly 2 it
    // gets ink at alpha 115. For example, (12,10) has down 2 and up 9, so it is half covered.
    QImage image = roundedSquareLarge(Ink::kRedLine, Ink::kRedTop, Ink::kRedBottom);
    // Two bars at 45 degrees, three pixels across, with half-covered pixels along their edges
    // so that they read as straight at this size.
    for (int y = 9; y <= 22; ++y) {
        for (int x = 9; x <= 22; ++x) {
            const int down = std::abs((x - 9) - (y - 9));
            const int up = std::abs((x - 9) - (22 - y));
            const int nearest = std::min(down, up);
            if (nearest <= 1)
                image.setPixel(x, y, Ink::kGlyph);
            else if (nearest == 2)
                image.setPixel(x, y, over(image.pixel(x, y), withAlpha(Ink::kGlyph, 115)));
        }
    }
    return image;
}

// --- The application icon --------------------------------------------------------------------

QImage appSmall()
{
    // The gutter ('q') and its numbers ('n') fill the left columns, and the text lines ('g') are
    // on the right.
    const Palette palette = {
        {'K', solid(Ink::kPaperLine)}, {'W', rows(Ink::kPaper, Ink::kPaperShade, 1, 14)},
        {'w', solid(Ink::kFold)},      {'g', solid(Ink::kText)},
        {'q', solid(Ink::kGutter)},    {'n', solid(Ink::kNumber)},
    };
    return fromPixelArt(
        {
            ".KKKKKKKKKK.....",
            ".KqqqqqWWWKK....",
            ".KqqnqqWWWKwK...",
            ".KqnnqqgggKwwK..",
            ".KqqnqqWWWKKKKK.",
            ".KqqnqqggggggWK.",
            ".KqnnnqWWWWWWWK.",
            ".KqqqqqgggggWWK.",
            ".KqnnqqWWWWWWWK.",
            ".KqqqnqggggggWK.",
            ".KqqnqqWWWWWWWK.",
            ".KqnqqqgggggWWK.",
            ".KqnnnqWWWWWWWK.",
            ".KqqqqqggggWWWK.",
            ".KqqqqqWWWWWWWK.",
            ".KKKKKKKKKKKKKK.",
        },
        palette);
}

// Digits 1 to 5 as strokes in a box 0.62 wide and 1 high, for the large icon sizes.
QPainterPath digitPath(int digit)
{
    // Coordinates are in a box 1 high; appLarge maps each path onto the icon with a QTransform.
    QPainterPath path;
    switch (digit) {
    case 1:
        path.moveTo(0.12, 0.24);
        path.lineTo(0.40, 0.0);
        path.lineTo(0.40, 1.0);
        break;
    case 2:
        path.moveTo(0.04, 0.24);
        path.cubicTo(0.08, -0.06, 0.58, -0.08, 0.57, 0.26);
        path.cubicTo(0.56, 0.50, 0.22, 0.68, 0.03, 1.0);
        path.lineTo(0.60, 1.0);
        break;
    case 3:
        path.moveTo(0.05, 0.13);
        path.cubicTo(0.20, -0.05, 0.57, -0.03, 0.56, 0.24);
        path.cubicTo(0.55, 0.42, 0.40, 0.47, 0.24, 0.47);
        path.cubicTo(0.46, 0.47, 0.60, 0.56, 0.60, 0.74);
        path.cubicTo(0.59, 1.04, 0.16, 1.06, 0.02, 0.87);
        break;
    case 4:
        path.moveTo(0.46, 1.0);
        path.lineTo(0.46, 0.0);
        path.lineTo(0.01, 0.68);
        path.lineTo(0.62, 0.68);
        break;
    case 5:
        path.moveTo(0.56, 0.0);
        path.lineTo(0.11, 0.0);
        path.lineTo(0.07, 0.45);
        path.cubicTo(0.30, 0.32, 0.61, 0.40, 0.61, 0.67);
        path.cubicTo(0.61, 1.03, 0.16, 1.06, 0.02, 0.87);
        break;
    // Only digits 1 to 5 have strokes, and appLarge draws exactly five rows.
    default:
        fail("no stroke digit " + std::to_string(digit));
    }
    return path;
}

// 3x5 digits for the 32-pixel icon.
const std::vector<std::string>& tinyDigit(int digit)
{
    // The list holds four digits, so only 1 to 4 are valid. vector::at throws std::out_of_range
    // for anything else.
    static const std::vector<std::vector<std::string>> kDigits = {
        {
            ".#.",
            "##.",
            ".#.",
            ".#.",
            "###",
        },
        {
            "##.",
            "..#",
            ".#.",
            "#..",
            "###",
        },
        {
            "##.",
            "..#",
            ".#.",
            "..#",
            "##.",
        },
        {
            "#.#",
            "#.#",
            "###",
            "..#",
            "..#",
        },
    };
    return kDigits.at(digit - 1);
}

QImage appLarge32()
{
    // With right 28 and fold 7, the fold begins at column 21. The first row's first text line ends
    // at 19, left of that.
    Canvas canvas(32);
    sheet(canvas, 3, 1, 28, 30, 7, rows(Ink::kPaper, Ink::kPaperShade, 1, 30), Ink::kFold,
          Ink::kPaperLine);
    // The gutter covers columns 4 to 10 on rows 2 to 29, and its divider is the single column 11.
    canvas.fill(4, 2, 7, 28, Ink::kGutter);
    canvas.fill(11, 2, 1, 28, Ink::kGutterLine);
    const int rowTop[] = {4, 11, 18, 24};
    const int lineEnds[][2] = {{19, 19}, {26, 22}, {24, 26}, {26, 20}};
    for (int i = 0; i < 4; ++i) {
        // Each digit is 3 columns by 5 rows at columns 6 to 8, starting on the row listed in
        // rowTop.
        stamp(canvas.image(), 6, rowTop[i], tinyDigit(i + 1), Ink::kNumber);
        // Two lines of text beside each number; the first row stops short of the fold.
        canvas.fill(14, rowTop[i] + 1, lineEnds[i][0] - 13, 1, Ink::kText);
        canvas.fill(14, rowTop[i] + 3, lineEnds[i][1] - 13, 1, Ink::kText);
    }
    return canvas.image();
}

QImage appLarge(int size)
{
    // QPainter works on a premultiplied image; the result is converted back to ARGB32 at the end
    // to match the other pictures.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    SmoothPainter painter(image);
    // The geometry is laid out on a 64-unit grid and scaled. For example, at size 128 a unit is 2
    // pixels, giving left 18, top 4, right 110, bottom 124, fold 26 and radius 3.
    const double unit = size / 64.0;
    // The outline width is a whole number of pixels, at least one: 1 at 48 and 64, 2 at 128, 4 at
    // 256.
    const double line = std::max(1.0, std::round(size / 64.0));
    // Outline centred on the pixel grid: odd widths sit on half pixels.
    const double snap = std::fmod(line, 2.0) == 1.0 ? 0.5 : 0.0;
    // Grid positions are rounded to whole pixels and then snapped. At size 48 the line is 1, so
    // left becomes round(6.75) + 0.5 = 7.5.
    auto at = [&](double v) { return std::round(v * unit) + snap; };

    const double left = at(9), top = at(2), right = at(55), bottom = at(62);
    const double foldSize = std::round(13 * unit);
    const double radius = 1.5 * unit;

    // The outline rounds three corners with quadratic curves; the top-right corner is the diagonal
    // cut of the fold.
    QPainterPath outline;
    outline.moveTo(left + radius, top);
    outline.lineTo(right - foldSize, top);
    outline.lineTo(right, top + foldSize);
    outline.lineTo(right, bottom - radius);
    outline.quadTo(right, bottom, right - radius, bottom);
    outline.lineTo(left + radius, bottom);
    outline.quadTo(left, bottom, left, bottom - radius);
    outline.lineTo(left, top + radius);
    outline.quadTo(left, top, left + radius, top);
    outline.closeSubpath();

    // A soft shadow below and to the right lifts the sheet off dark backgrounds.
    if (size >= 48) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 30));
        // Three copies, each translated a further 0.6 unit right and 0.84 unit down, overlap near
        // the sheet. Their alpha adds up there and fades toward the far edge.
        for (const double offset : {0.6, 1.2, 1.8})
            painter.drawPath(outline.translated(offset * unit, 1.4 * offset * unit));
    }

    QLinearGradient paper(0, top, 0, bottom);
    paper.setColorAt(0, QColor::fromRgba(Ink::kPaper));
    paper.setColorAt(1, QColor::fromRgba(Ink::kPaperShade));
    painter.setPen(Qt::NoPen);
    painter.setBrush(paper);
    // The paper is filled without a pen first. The outline is stroked only after the gutter, so it
    // is not covered by it.
    painter.drawPath(outline);

    // The gutter with the line numbers, clipped to the sheet.
    const double gutterRight = at(22);
    // save and restore keep the clip to the gutter; without them the later strokes would also be
    // clipped to the sheet.
    painter.save();
    painter.setClipPath(outline);
    painter.setBrush(QColor::fromRgba(Ink::kGutter));
    painter.drawRect(QRectF(left, top, gutterRight - left, bottom - top));
    painter.setBrush(QColor::fromRgba(Ink::kGutterLine));
    // The divider is centred on gutterRight and is as wide as the outline.
    painter.drawRect(QRectF(gutterRight - line / 2, top, line, bottom - top));
    painter.restore();

    painter.setBrush(paper);
    painter.setPen(
        QPen(QColor::fromRgba(Ink::kPaperLine), line, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
    painter.setBrush(Qt::NoBrush);
    // Stroked with no brush, so only the border is drawn over the paper and gutter.
    painter.drawPath(outline);

    // The fold triangle has its inner corner rounded to match the sheet's radius. It is drawn
    // after the outline so its fill and pen lie on top.
    QPainterPath foldPath;
    foldPath.moveTo(right - foldSize, top);
    foldPath.lineTo(right - foldSize, top + foldSize - radius);
    foldPath.quadTo(right - foldSize, top + foldSize, right - foldSize + radius, top + foldSize);
    foldPath.lineTo(right, top + foldSize);
    foldPath.closeSubpath();
    painter.setBrush(QColor::fromRgba(Ink::kFold));
    painter.setPen(
        QPen(QColor::fromRgba(Ink::kPaperLine), line, Qt::SolidLine, Qt::SquareCap, Qt::RoundJoin));
    painter.drawPath(foldPath);

    // Rows start 9 units down and are 10.5 units apart, giving tops at 9, 19.5, 30, 40.5 and 51
    // units. The last row ends near 56.6 units, above the sheet's bottom at 62.
    const int count = 5;
    const double firstTop = 9 * unit, pitch = 10.5 * unit;
    const double digitHeight = 5.6 * unit;
    const double stroke = std::max(1.2, 1.25 * unit);
    const double textStroke = std::max(1.0, std::round(1.3 * unit));
    // Lengths of the two text lines of each row, in units; the first stops short of the fold.
    const double lengths[count][2] = {{12, 9}, {24, 19}, {21, 25}, {25, 14}, {18, 23}};
    const double textLeft = at(26);
    for (int i = 0; i < count; ++i) {
        const double rowTop = firstTop + i * pitch;
        // Qt applies the later scale first, so a digit's box of 0..0.62 by 0..1 becomes
        // digitHeight-sized and is then moved to its row. Mapping the path instead of transforming
        // the painter keeps the pen width in pixels.
        QTransform place;
        place.translate(at(12.5), std::round(rowTop));
        place.scale(digitHeight, digitHeight);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgba(Ink::kNumber), stroke, Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.drawPath(place.map(digitPath(i + 1)));

        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(Ink::kText));
        for (int j = 0; j < 2; ++j) {
            // The two text lines sit 0.9 and 4.0 units below the row top, rounded to whole pixels.
            const double y = std::round(rowTop + (j == 0 ? 0.9 : 4.0) * unit);
            painter.drawRect(QRectF(textLeft, y, std::round(lengths[i][j] * unit), textStroke));
        }
    }
    // Painting is finished before the conversion so the converted copy holds every stroke.
    painter.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// --- Output ----------------------------------------------------------------------------------

void save(const QImage& image, const QString& path)
{
    // Saves a converted copy, so any picture format is written as unpremultiplied ARGB32 PNG.
    if (!image.convertToFormat(QImage::Format_ARGB32).save(path, "PNG"))
        fail("cannot write " + path.toStdString());
}

// A Windows icon file holding each image: 32-bit bitmaps with an AND mask below 256 pixels (all
// Windows versions read them) and PNG for 256 pixels, the form Windows expects at that size.
QByteArray iconFile(const std::vector<QImage>& images)
{
    // Each image becomes one entry body first, because the directory written later needs every
    // body's size and offset.
    std::vector<QByteArray> bodies;
    for (const QImage& source : images) {
        const QImage image = source.convertToFormat(QImage::Format_ARGB32);
        QByteArray body;
        if (image.width() >= 256) {
            QBuffer buffer(&body);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        } else {
            QDataStream out(&body, QIODevice::WriteOnly);
            out.setByteOrder(QDataStream::LittleEndian);
            const int w = image.width(), h = image.height();
            // The mask has 1 bit per pixel, with rows padded to 4 bytes: width 16 gives 4 bytes,
            // width 48 gives 8.
            const int maskStride = ((w + 31) / 32) * 4;
            // BITMAPINFOHEADER: size 40, width, height doubled because icon bitmaps count the
            // colour rows and the mask rows together, 1 plane, 32 bits, no compression, data size,
            // zero resolution and palette counts.
            out << quint32(40) << qint32(w) << qint32(2 * h) << quint16(1) << quint16(32)
                << quint32(0) << quint32(w * h * 4 + maskStride * h) << qint32(0) << qint32(0)
                << quint32(0) << quint32(0);
            // Bitmap rows are stored bottom-up and each pixel in blue, green, red, alpha byte
            // order.
            for (int y = h - 1; y >= 0; --y)
                for (int x = 0; x < w; ++x) {
                    const QRgb p = image.pixel(x, y);
                    out << quint8(qBlue(p)) << quint8(qGreen(p)) << quint8(qRed(p))
                        << quint8(qAlpha(p));
                }
            // The mask marks as transparent what is mostly transparent, for readers that
            // ignore the alpha channel.
            for (int y = h - 1; y >= 0; --y) {
                QByteArray row(maskStride, '\0');
                for (int x = 0; x < w; ++x)
                    if (qAlpha(image.pixel(x, y)) < 128)
                        row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
                out.writeRawData(row.constData(), row.size());
            }
        }
        bodies.push_back(body);
    }

    QByteArray file;
    QDataStream out(&file, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    // ICONDIR: a reserved zero, type 1 for icons, then the image count.
    out << quint16(0) << quint16(1) << quint16(images.size());
    // Image data starts after the 6-byte header and one 16-byte entry per image. For the six
    // application sizes that is offset 102.
    quint32 offset = 6 + 16 * quint32(images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        const int w = images[i].width(), h = images[i].height();
        // ICONDIRENTRY: width and height in one byte each, with 0 standing for 256, then colour
        // count and reserved zeros, 1 plane, 32 bits, the body size and its offset.
        out << quint8(w >= 256 ? 0 : w) << quint8(h >= 256 ? 0 : h) << quint8(0) << quint8(0)
            << quint16(1) << quint16(32) << quint32(bodies[i].size()) << offset;
        offset += quint32(bodies[i].size());
    }
    for (const QByteArray& body : bodies)
        out.writeRawData(body.constData(), body.size());
    return file;
}

// Alternates two colours in square cells of the given size. contactSheet passes the zoom, so each
// cell sits under one source pixel.
QImage checkerboard(int w, int h, int cell)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, ((x / cell + y / cell) % 2) ? 0xffd8d8d8 : 0xfff4f4f4);
    return image;
}

// Rows of pictures: each scaled by `zoom` without smoothing on a checkerboard, then a strip
// at true size on a light toolbar colour and on a dark one.
void contactSheet(const std::vector<QImage>& images, int zoom, int perRow, const QString& path)
{
    // Every cell is as large as the widest scaled image. For the first sheet in main (9 images,
    // zoom 8, 9 per row) that gives cells of 128, a width of 12 + 9 × 140 = 1272 and a height of
    // 264.
    const int gap = 12;
    int cellSize = 0;
    for (const QImage& image : images)
        cellSize = std::max(cellSize, image.width() * zoom);
    // Rounds the row count up, so a partly filled last row still gets its space.
    const int rowCount = (int(images.size()) + perRow - 1) / perRow;
    const int width = gap + perRow * (cellSize + gap);
    int stripHeight = 0;
    for (const QImage& image : images)
        stripHeight = std::max(stripHeight, image.height() * 2);
    // Each strip is twice the tallest image plus a gap above and below it. The two strips come one
    // after the other below the rows.
    stripHeight += 2 * gap;
    const int height = gap + rowCount * (cellSize + gap) + 2 * stripHeight;
    QImage sheetImage(width, height, QImage::Format_ARGB32);
    sheetImage.fill(0xff808080);
    QPainter painter(&sheetImage);
    for (int i = 0; i < int(images.size()); ++i) {
        const int x = gap + (i % perRow) * (cellSize + gap);
        const int y = gap + (i / perRow) * (cellSize + gap);
        // Fast transformation scales without smoothing, so every source pixel becomes a solid zoom
        // × zoom block.
        painter.drawImage(x, y, checkerboard(cellSize, cellSize, zoom));
        const QImage& image = images[i];
        painter.drawImage(x, y,
                          image.scaled(image.width() * zoom, image.height() * zoom,
                                       Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    const int stripsTop = gap + rowCount * (cellSize + gap);
    const QRgb stripColours[] = {0xffefefef, 0xff2b2b2b};
    for (int s = 0; s < 2; ++s) {
        const int top = stripsTop + s * stripHeight;
        painter.fillRect(0, top, width, stripHeight, QColor::fromRgba(stripColours[s]));
        int x = gap;
        for (const QImage& image : images) {
            // Twice the size, still without smoothing, so that the strip is not too small to
            // judge in a viewer.
            painter.drawImage(x, top + gap,
                              image.scaled(image.width() * 2, image.height() * 2,
                                           Qt::IgnoreAspectRatio, Qt::FastTransformation));
            x += image.width() * 2 + gap;
        }
    }
    painter.end();
    save(sheetImage, path);
}

} // namespace

int main(int argc, char** argv)
{
    // Takes the output folder and, optionally, the contact-sheet path; any other argument count
    // prints usage and exits with 2.
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: make_icons <resources-dir> [contact-sheet.png]\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // mkpath succeeds when the folder already exists, so reruns write over the previous files.
    if (!out.mkpath("icons") || !out.mkpath("windows"))
        fail("cannot create the output folders under " + std::string(argv[1]));

    struct Toolbar
    {
        const char* name;
        QImage (*small)();
        QImage (*large)();
    };
    // Each entry names the files and pairs the 16-pixel picture with its 32-pixel one, saved as
    // <name>.png and <name>@2x.png.
    const Toolbar toolbar[] = {
        {"new", newSmall, newLarge},       {"open", openSmall, openLarge},
        {"save", saveSmall, saveLarge},    {"copy", copySmall, copyLarge},
        {"paste", pasteSmall, pasteLarge}, {"number", numberSmall, numberLarge},
        {"help", helpSmall, helpLarge},    {"close", closeSmall, closeLarge},
    };
    std::vector<QImage> smallImages, largeImages;
    for (const Toolbar& entry : toolbar) {
        const QString name = QString::fromLatin1(entry.name);
        smallImages.push_back(entry.small());
        largeImages.push_back(entry.large());
        save(smallImages.back(), out.filePath("icons/" + name + ".png"));
        save(largeImages.back(), out.filePath("icons/" + name + "@2x.png"));
    }

    std::vector<QImage> appImages;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        // Sizes are handled in three ways: pixel art at 16, Canvas drawing at 32 and the scaled
        // painter at 48 and up. The vector keeps size order, which the icon file's entries follow.
        appImages.push_back(size == 16 ? appSmall() : size == 32 ? appLarge32() : appLarge(size));
        save(appImages.back(), out.filePath(QString("icons/torvane-%1.png").arg(size)));
    }
    QFile ico(out.filePath("windows/Torvane.ico"));
    // Opening, writing and flushing must all succeed, or the tool stops with status 1.
    if (!ico.open(QIODevice::WriteOnly) || ico.write(iconFile(appImages)) < 0 || !ico.flush())
        fail("cannot write " + ico.fileName().toStdString());

    if (argc == 3) {
        const QString sheetPath = QString::fromLocal8Bit(argv[2]);
        QString base = sheetPath;
        // The variant names are built from the path without ".png", so sheet.png gives
        // sheet-2x.png, sheet-app.png and sheet-app-large.png.
        if (base.endsWith(".png"))
            base.chop(4);
        // The eight 16-pixel toolbar pictures plus the 16-pixel application icon make nine, one
        // row at nine per row.
        std::vector<QImage> first = smallImages;
        first.push_back(appImages[0]);
        contactSheet(first, 8, 9, sheetPath);
        contactSheet(largeImages, 8, 4, base + "-2x.png");
        // The 32, 48 and 64 pixel icons are shown at zoom 4, and the 128 and 256 pixel ones at
        // true size below.
        contactSheet({appImages[1], appImages[2], appImages[3]}, 4, 3, base + "-app.png");
        contactSheet({appImages[4], appImages[5]}, 1, 2, base + "-app-large.png");
    }
    return 0;
}
