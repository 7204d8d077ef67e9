#pragma once

#include "window/FrontEnd.h"

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace torvane {

// The main window's editor: a QPlainTextEdit whose own ways in and out of the text (paste and
// drop; copy, cut and drag) carry the user's characters through the reserved-character mapping,
// and which marks each stand-in on screen so that a person sees a character is there.
// What it copies out is plain text only. It is the editor the window's rules read and replace.
class TextEditor : public QPlainTextEdit, public EditorText
{
public:
    explicit TextEditor(QWidget* parent = nullptr);

    std::uint64_t lineCount() const override;
    std::optional<std::vector<std::string>> textPieces(std::size_t pieceBytes,
                                                       Progress* progress) const override;
    std::string selectedText() const override;
    void selectAll() override;
    void clear() override;
    // The new text is built in a document of its own and takes the old one's place only when it
    // is whole, so that a cancel leaves the editor untouched.
    bool replaceText(const PieceSource& source) override;
    void insertAtSelection(std::string_view text) override;
    std::uint64_t memoryToHold(std::uint64_t lines, std::uint64_t utf16Units) const override;

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
};

// The editor's selection as the user's text: line breaks as LF, reserved characters given back.
QString EditorSelectedText(const QPlainTextEdit& editor);

} // namespace torvane
