#pragma once

// Qt's text document keeps three characters for its own structure: U+2029 (paragraph separator)
// is its block break, U+FDD0 and U+FDD1 mark the start and end of a frame; put into the editor as
// they are, each becomes a block break and is written out as a line break. Text on its way into
// the editor has each of them replaced by a stand-in from the Private Use Area, and text on its
// way out gets them back, so that every character of the user's text survives the editor.
//
// The mapping is one-to-one on texts: a stand-in or the escape character that is already in the
// text is written as the escape followed by that character. Line breaks (LF, CR) are not touched,
// so a line of the text is a line of the document, and the document's block count stays its line
// count.

#include <QList>
#include <QString>
#include <QStringView>

namespace torvane {

struct StandIn
{
    char16_t reserved; // the character the document cannot hold
    char16_t standIn;  // the character the editor holds in its place
};

// U+E400 to U+E403: a corner of the Private Use Area that the widespread icon fonts leave free,
// so that a stand-in seldom meets a character of the user's own; when it does, the escape keeps
// the mapping one-to-one.
inline constexpr char16_t kStandInEscape = 0xE400;
inline constexpr StandIn kStandIns[] = {
    {0x2029, 0xE401}, // paragraph separator
    {0xFDD0, 0xE402}, // beginning of frame
    {0xFDD1, 0xE403}, // end of frame
};

// The text as the editor's document can hold it: each reserved character replaced by its
// stand-in, each stand-in or escape already in the text preceded by the escape. The result holds
// no reserved character. Costs one pass; a text with nothing to map is returned as it came.
QString ToDocumentText(QString text);

// The user's text back from the document's: FromDocumentText(ToDocumentText(t)) == t for every
// text t. A stand-in becomes its reserved character; the escape followed by a stand-in or by the
// escape becomes that second character; an escape before anything else stays as it is, so text
// typed into the editor is read as the user sees it. Costs one pass, in place.
QString FromDocumentText(QString text);

// The positions in text (document text of one line) of the stand-ins that FromDocumentText turns
// into reserved characters; escaped characters are not among them.
QList<qsizetype> StandInPositions(QStringView text);

} // namespace torvane
