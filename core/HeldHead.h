#pragma once

// Internal to core: the number head the streaming pass writes in front of each numbered line,
// inline so that the pass counts it up in its own loop.

#include "core/Numbering.h"
#include "core/Simd.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace torvane {

// Sixteen bytes of a head, in one vector register where the processor has one. Only a last
// character below the highest of its place is ever counted up, so no byte carries into the next
// whichever form is used.
#if defined(TORVANE_HAS_SSE2)
using HeadBytes = __m128i;
inline HeadBytes AddBytes(HeadBytes a, HeadBytes b)
{
    return _mm_add_epi8(a, b);
}
#else
struct HeadBytes
{
    std::uint64_t words[2];
};
inline HeadBytes AddBytes(HeadBytes a, HeadBytes b)
{
    return {{a.words[0] + b.words[0], a.words[1] + b.words[1]}};
}
#endif

// The head of the next numbered line (prefix, number, suffix), kept in registers when it fits into
// 16 bytes: the pass then writes it with one store and counts it up with one addition, without the
// numberer. (The numberer counts up in a string: reading the head back for every line waits for
// the byte just stored, and its count lives in memory.)
struct HeldHead
{
    HeadBytes bytes = {};
    HeadBytes step = {}; // 1 at the last digit
    std::size_t size = 0;
    char lastDigit = 0;
    // The characters the number's places count through (digits or letters).
    PlaceCharacters place;
    // False when the head has to be taken from the numberer, through numberer.head().
    bool held = false;

    // True when countUp() may count the number up: its last character is not the highest.
    bool mayCountUp() const { return lastDigit != place.highest; }
    // Counts the number up by one. REQUIRES: held and mayCountUp().
    void countUp()
    {
        ++lastDigit;
        bytes = AddBytes(bytes, step);
    }
};

// Holds the head in text[0, size), whose number ends suffixSize bytes before its end and counts
// through place. Not held when it is longer than 16 bytes or has no character of place there.
inline HeldHead HoldHead(const char* text, std::size_t size, std::size_t suffixSize,
                         const PlaceCharacters& place)
{
    HeldHead head;
    head.size = size;
    head.place = place;
    if (size > 16 || size <= suffixSize)
        return head;
    char padded[16] = {};
    std::memcpy(padded, text, size);
    std::memcpy(&head.bytes, padded, 16);
    const std::size_t last = size - suffixSize - 1;
    head.lastDigit = padded[last];
    head.held = head.lastDigit >= place.lowest && head.lastDigit <= place.highest;
    char step[16] = {};
    step[last] = 1;
    std::memcpy(&head.step, step, 16);
    return head;
}

// Counts a held head up when its last character is the highest of its place, as the numberer does:
// the highest characters become the lowest ("9" to "0", "z" to "a") and the one before them counts
// up, or a padding space becomes the opening character ("1", "a"), or the number grows by one in
// front. fieldBegin: where the (padded) number starts. The result is not held when the grown head
// no longer fits.
inline HeldHead CarryHeldHead(const HeldHead& head, std::size_t fieldBegin, std::size_t suffixSize)
{
    char bytes[17] = {};
    std::memcpy(bytes, &head.bytes, 16);
    std::size_t size = head.size;
    std::size_t i = size - suffixSize; // one past the last digit
    const PlaceCharacters& place = head.place;
    while (i > fieldBegin && bytes[i - 1] == place.highest)
        bytes[--i] = place.lowest;
    if (i > fieldBegin) {
        char& before = bytes[i - 1];
        before = before == ' ' ? place.opening : static_cast<char>(before + 1);
    } else {
        std::memmove(bytes + fieldBegin + 1, bytes + fieldBegin, size - fieldBegin);
        bytes[fieldBegin] = place.opening;
        ++size;
    }
    return HoldHead(bytes, size, suffixSize, place);
}

} // namespace torvane
