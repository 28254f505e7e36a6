// The path a file dialog hands back, with every byte of its folder and name.
// The window library decodes the chooser's file name as strict UTF-8 and
// gives an empty path for a folder or a name that is not (a disk from an
// older system, "caf\xe9"), so a save into such a folder failed with "No
// such file or directory". The chooser's own bytes are taken instead and go
// through the one path conversion (text/PathText.h).
#pragma once

#include <string>

class wxFileDialog;

namespace ridgeforge::ui {

// After the dialog was closed with OK: the chosen path in the program's wide
// form (WideFromPath of its bytes). Falls back to the library's own path
// where the toolkit's chooser cannot be asked.
std::wstring ChosenPath(const wxFileDialog& dialog);

}  // namespace ridgeforge::ui
