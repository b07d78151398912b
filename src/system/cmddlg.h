// The system's Open and Save As dialogs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorelda {

// Option bits of the dialogs, numbered as Windows numbers them.
inline constexpr int32_t kDlgAllowMultiSelect = 0x200;
inline constexpr int32_t kDlgExplorer = 0x80000;

// Shows the Open dialog (dlgType nonzero) or the Save As dialog (zero) and
// returns the chosen path, or a text of one NUL character on cancel or
// failure. An absent text (nullopt) differs from an empty one: an absent
// title gives the system's default, an absent filter no file-type list.
// filter holds descriptions and patterns in turn, each followed by "|".
// An empty or absent initialDir means the current directory.
// With kDlgAllowMultiSelect in flags the Open dialog lets several files be
// chosen; it then returns several as their folder followed by each name,
// every text ended by a NUL (ChosenFiles reads both forms).
std::string CmdDlg(int16_t dlgType, const std::optional<std::string>& dialogTitle,
                   const std::optional<std::string>& filter, int32_t filterIndex,
                   int32_t flags, const std::optional<std::string>& initialDir,
                   const std::optional<std::string>& fileName, intptr_t hwnd);

}  // namespace vorelda
