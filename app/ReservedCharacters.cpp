#include "app/ReservedCharacters.h"

#include <utility>

namespace torvane {
namespace {

// Every character the mapping looks at lies at or above this one, so most characters of a text
// are passed over with one comparison.
constexpr char16_t kLowestMapped = 0x2029;

char16_t StandInFor(char16_t c)
{
    for (const StandIn& pair : kStandIns) {
        if (pair.reserved == c)
            return pair.standIn;
    }
    return 0;
}

char16_t ReservedFor(char16_t c)
{
    for (const StandIn& pair : kStandIns) {
        if (pair.standIn == c)
            return pair.reserved;
    }
    return 0;
}

bool NeedsEscape(char16_t c)
{
    return c == kStandInEscape || ReservedFor(c) != 0;
}

} // namespace

QString ToDocumentText(QString text)
{
    qsizetype escapes = 0;
    bool reserved = false;
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() < kLowestMapped)
            continue;
        if (NeedsEscape(c.unicode()))
            ++escapes;
        else if (StandInFor(c.unicode()) != 0)
            reserved = true;
    }
    // For example, "a" U+2029 "b" needs no escape and leaves as three units, with U+E401 in the
    // middle.
    if (escapes == 0) {
        // One stand-in per reserved character: the text keeps its length and is changed in place.
        if (reserved) {
            for (QChar& c : text) {
                if (const char16_t standIn = StandInFor(c.unicode()); standIn != 0)
                    c = QChar(standIn);
            }
        }
        return text;
    }
    QString result;
    // Each escaped character grows the text by exactly one unit, and each reserved character is
    // swapped one for one, so this reserve is exact.
    result.reserve(text.size() + escapes);
    for (const QChar c : std::as_const(text)) {
        if (c.unicode() < kLowestMapped) {
            result.append(c);
        } else if (NeedsEscape(c.unicode())) {
            result.append(QChar(kStandInEscape));
            result.append(c);
        } else if (const char16_t standIn = StandInFor(c.unicode()); standIn != 0) {
            result.append(QChar(standIn));
        } else {
            result.append(c);
        }
    }
    return result;
}

QString FromDocumentText(QString text)
{
    const qsizetype size = text.size();
    qsizetype from = 0;
    // Characters before the first one that FromDocumentText would change are left where they are.
    while (from < size &&
           (text[from].unicode() < kLowestMapped || !NeedsEscape(text[from].unicode())))
        ++from;
    if (from == size)
        return text;
    // The text only shrinks (an escape pair becomes one character), so it is rewritten in place.
    QChar* out = text.data() + from;
    const QChar* in = out;
    const QChar* const end = text.constData() + size;
    while (in != end) {
        const char16_t c = in->unicode();
        // U+E400 followed by U+E401 yields U+E401, while U+E400 followed by 'x' stays as two
        // characters.
        if (c < kLowestMapped) {
            *out++ = *in++;
        } else if (c == kStandInEscape && in + 1 != end && NeedsEscape(in[1].unicode())) {
            *out++ = in[1];
            in += 2;
        } else if (const char16_t original = ReservedFor(c); original != 0) {
            *out++ = QChar(original);
            ++in;
        } else {
            *out++ = *in++;
        }
    }
    // out - constData() is the new length, never more than the old one.
    text.truncate(out - text.constData());
    return text;
}

QList<qsizetype> StandInPositions(QStringView text)
{
    QList<qsizetype> positions;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < kLowestMapped)
            continue;
        if (c == kStandInEscape && i + 1 < text.size() && NeedsEscape(text[i + 1].unicode()))
            ++i;
        else if (ReservedFor(c) != 0)
            positions.append(i);
    }
    return positions;
}

} // namespace torvane
