#pragma once

#include <QPlainTextEdit>
#include <QString>

class QMimeData;

namespace torvane {

// The main window's editor: a QPlainTextEdit whose own ways in and out of the text (paste and
// drop; copy, cut and drag) carry the user's characters through the reserved-character mapping,
// and which marks each stand-in on screen so that a person sees a character is there.
// What it copies out is plain text only.
class TextEditor : public QPlainTextEdit
{
public:
    explicit TextEditor(QWidget* parent = nullptr);

protected:
    QMimeData* createMimeDataFromSelection() const override;
    void insertFromMimeData(const QMimeData* source) override;
    void paintEvent(QPaintEvent* event) override;
};

// The editor's selection as the user's text: line breaks as LF, reserved characters given back.
QString EditorSelectedText(const QPlainTextEdit& editor);

} // namespace torvane
