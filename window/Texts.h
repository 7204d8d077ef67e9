#pragma once

// Every text the windows show of their own, as the design words it: the captions of the windows
// and their controls, the option groups' items, the hints, and the messages the commands show in
// the error box. Both front ends read them from here, so that a text changed here changes in both
// windows. The commands' own hints and captions stand in their table (kCommands), the editor
// menu's in kEditorMenu, the help window's text in HelpContent.

#include "core/Version.h"

#include <string_view>

namespace torvane {

// The application title: the windows' caption, the error box's caption, the mail link's subject.
inline constexpr std::string_view kApplicationTitle = kApplicationTitleText;
inline constexpr std::string_view kHelpCaption = "Помощь";

// The option groups' captions and their items in their designed order.
inline constexpr std::string_view kEmptyLinesCaption = " Пустые строки ";
inline constexpr std::string_view kEmptyLineItems[] = {"Нумеровать", "Пропускать", "Удалять"};
inline constexpr std::string_view kAlignmentCaption = " Выравнивание чисел ";
inline constexpr std::string_view kAlignmentItems[] = {"По левому краю", "По правому краю"};

inline constexpr std::string_view kCharactersCaption = " Символы ";
inline constexpr std::string_view kPrefixLabel = "До номера";
inline constexpr std::string_view kSuffixLabel = "После ном.";
inline constexpr std::string_view kStatusHint = "Статистика";
// The status line's text in the design, before the window empties it at its creation.
inline constexpr std::string_view kStatusDesignText =
    "Всего строк: 5000, из них пронумеровано: 4500";
// The editor's name for screen readers.
inline constexpr std::string_view kEditorAccessibleName = "Текст";

// The progress window's captions, one per long command, and its button.
inline constexpr std::string_view kOpenProgress = "Открытие файла";
inline constexpr std::string_view kPasteProgress = "Вставка текста";
inline constexpr std::string_view kNumberProgress = "Нумерование строк";
inline constexpr std::string_view kCancelCaption = "Отмена";

// The commands' messages that core does not word, without the full stop the error box adds: a
// clipboard another program holds, and a failure no one foresaw.
inline constexpr std::string_view kClipboardBusy = "Cannot open clipboard";
inline constexpr std::string_view kUnexpectedFailure = "Unexpected failure";

} // namespace torvane
