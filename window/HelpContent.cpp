/*
 * Supplies the help window's content with no toolkit calls: the help lines, the author's data, the
 * hints, the padded header date line and the two link targets. HelpCommands hands those targets to
 * its TargetOpener on a link click and places the window only at its first showing.
 */
#include "window/HelpContent.h"

#include "window/WindowPlacement.h"

#include <iterator>

namespace torvane {
namespace {

// Hard line breaks as the text was laid out; lines wrap further only in a narrower font.
constexpr std::string_view kHelpText[] = {
    "",
    "",
    "",
    "",
    "",
    "     Программа предназначена для нумерования строк ",
    " из текстового файла или из текста буфера обмена.",
    "",
    "     Для нумерования строк из текстового файла ",
    " выберите файл кнопкой \"Открыть файл (F3)\", укажите ",
    " параметры нумерации и нажмите кнопку \"Нумеровать ",
    " строки (F9)\".",
    "",
    "     Для нумерования текста из буфера обмена вставьте ",
    " текст кнопкой \"Вставить из буфера вместо текста (F6)\", ",
    " укажите параметры нумерации и нажмите кнопку ",
    " \"Нумеровать строки (F9)\".",
    "",
    "     Кнопка \"Новый текст (F4)\" - для очистки текстового ",
    " поля.",
    "",
    "     Кнопка \"Сохранить файл (F2)\" - для сохранения текста ",
    " из текстового поля.",
    "",
    "     Кнопка \"Копировать весь текст в буфер (F5)\" - для ",
    " копирования текста в буфер.",
    "",
    "     Кнопка \"Помощь к программе (F1)\" - справка по ",
    " программе.",
    "",
    "     Кнопка \"Выход из программы (Alt+F4)\" - выход из ",
    " программы.",
    "",
    "",
    "     - - - ",
    "     Автор не несет ответственности за моральный и ",
    " материальный ущерб, связанный с использованием ",
    " данной программы.",
    "",
    "",
};

// Width in characters of the whole date line; the padding between lead and month makes up the
// difference.
constexpr std::size_t kDateLineLength = 97;

// The number of characters of a UTF-8 text.
std::size_t CharacterCount(std::string_view text)
{
    std::size_t count = 0;
    for (const char c : text) {
        // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so a two-byte
        // Cyrillic letter counts once: "Энск" is 8 bytes but 4 characters.
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

} // namespace

std::span<const std::string_view> HelpTextLines()
{
    return kHelpText;
}

std::string_view AuthorName()
{
    return "Torvane Project";
}

std::string_view AuthorTown()
{
    return "Энск";
}

std::string_view AuthorSite()
{
    return "Torvane.Example.org";
}

std::string_view AuthorMail()
{
    return "Author@Torvane.Example.org";
}

std::string SiteHint()
{
    // The "\r\n" puts the address on a line of its own under the hint's first line.
    return "Посетить сайт автора:\r\n" + std::string(AuthorSite());
}

std::string MailHint()
{
    return "Написать автору:\r\n" + std::string(AuthorMail());
}

std::string DateLineLead()
{
    return "     " + std::string(AuthorTown());
}

std::string_view DateLineMonth()
{
    return "июль 2005";
}

std::string HeaderDateLine()
{
    const std::string lead = DateLineLead();
    const std::string_view month = DateLineMonth();
    const std::size_t used = CharacterCount(lead) + CharacterCount(month);
    // Worked example: the lead is 5 spaces plus 4 letters (9 characters) and the month is 9
    // characters, so 97 - 18 = 79 spaces go between them.
    return lead + std::string(kDateLineLength - used, ' ') + std::string(month);
}

std::string AsciiLower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        // Only A to Z change; the bytes of a multi-byte UTF-8 character are 0x80 or above and pass
        // through unchanged.
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return lower;
}

std::string SiteTarget()
{
    return "http://" + AsciiLower(AuthorSite());
}

std::string MailTarget(std::string_view title)
{
    // The title is appended exactly as given, spaces and non-ASCII bytes included.
    return "mailto:" + AsciiLower(AuthorMail()) + "?subject=" + std::string(title);
}

void HelpCommands::SText_PostClick()
{
    opener_.open(MailTarget(kApplicationTitle));
}

void HelpCommands::SText_SiteClick()
{
    opener_.open(SiteTarget());
}

std::optional<ScreenRect> HelpCommands::FormShow(std::int64_t width, std::int64_t height,
                                                 const ScreenRect& desktop)
{
    // Only the first call gives a place; every later call returns nothing, so the window keeps
    // wherever it was when it was hidden.
    if (shownBefore_)
        return std::nullopt;
    shownBefore_ = true;
    return CentredOnDesktop(width, height, desktop);
}

} // namespace torvane
