/*
 * Asks the GTK file chooser behind a wxFileDialog for its file name as raw bytes, using toolkit
 * functions looked up by name at run time, and converts those bytes with WideFromPath. If any
 * function is missing, the widget is not a file chooser, or it holds no name, the dialog's own
 * GetPath is used instead.
 */
#include "ui/framework/ChosenPath.h"

#include <wx/filedlg.h>

#include <filesystem>
#include <optional>

#include "text/PathText.h"
#include "ui/framework/ToolkitSymbols.h"

namespace ridgeforge::ui {
namespace {

using TypeFunction = unsigned long (*)();
using IsInstanceFunction = int (*)(void* instance, unsigned long type);
using GetFilenameFunction = char* (*)(void* chooser);
using FreeFunction = void (*)(void* memory);

// The chooser's file name as the bytes the file system takes, or nothing
// when the dialog is no GTK file chooser or holds no name.
std::optional<std::string> ChooserBytes(const wxFileDialog& dialog) {
    // Each function is looked up once, on the first call, and kept for the whole run.
    static const auto chooserType = ToolkitFunction<TypeFunction>("gtk_file_chooser_get_type");
    static const auto isInstance = ToolkitFunction<IsInstanceFunction>("g_type_check_instance_is_a");
    static const auto getFilename = ToolkitFunction<GetFilenameFunction>("gtk_file_chooser_get_filename");
    static const auto release = ToolkitFunction<FreeFunction>("g_free");
    void* widget = dialog.GetHandle();
    // The type check comes before any chooser call, so a widget of another type is never handed to
    // gtk_file_chooser_get_filename.
    if (widget == nullptr || chooserType == nullptr || isInstance == nullptr || getFilename == nullptr ||
        release == nullptr || isInstance(widget, chooserType()) == 0)
        return std::nullopt;
    char* name = getFilename(widget);
    if (name == nullptr) return std::nullopt;
    // The bytes are copied first, because the toolkit's string is freed with g_free on the next
    // line.
    std::string bytes(name);
    release(name);
    return bytes;
}

}  // namespace

std::wstring ChosenPath(const wxFileDialog& dialog) {
    if (const std::optional<std::string> bytes = ChooserBytes(dialog))
        return WideFromPath(std::filesystem::path(*bytes));
    return dialog.GetPath().ToStdWstring();
}

}  // namespace ridgeforge::ui
