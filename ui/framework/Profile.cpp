/*
 * Profile keeps the settings in a wxFileConfig whose automatic save is turned off, and a
 * wxFileHistory loaded from the "Recent File List" group. Each write changes the config and then
 * calls Save. Save writes the whole config as UTF-8 into memory and stores it with
 * WriteFileSafely. A failed save sets `unsaved_`, so the destructor tries again, and keeps its
 * reason in `failure_` for the single message given through `tell_`. `usable_` is decided once, in
 * the constructor. If it is false, the config gets no local file, and every Save fails without
 * touching the disk.
 */
#include "ui/framework/Profile.h"

#include <wx/filehistory.h>
#include <wx/fileconf.h>
#include <wx/menu.h>
#include <wx/mstream.h>

#include <cstdlib>
#include <system_error>

#include "platform/Files.h"
#include "platform/SafeWrite.h"
#include "text/PathText.h"
#include "text/Utf8.h"

namespace ridgeforge::ui {
namespace {

wxString ToWx(const std::filesystem::path& path) { return wxString(WideFromPath(path)); }

const wxString kRecentGroup = "Recent File List";

// symlink_status looks at a link itself, so a dangling link counts as present; opening it then
// fails, and the profile is not usable.
bool UsableProfile(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, error))) return true;  // made by the first save
    const platform::InputFile file = platform::InputFile::Open(path);
    // The size limit keeps an outsized file from being read at start.
    return file.IsOpen() && file.Size() <= platform::kSmallFileBytes;
}

}  // namespace

std::filesystem::path ProfileFolder(const std::string& application) {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // XDG_CONFIG_HOME is used only when it is an absolute path. A relative or empty value falls
    // through to HOME.
    if (xdg != nullptr && *xdg == '/') return std::filesystem::path(xdg) / application;
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::filesystem::path(home) / ".config" / application;
    // With neither variable set, the folder is relative to the working directory.
    return std::filesystem::path(".config") / application;
}

Profile::Profile(const std::string& vendor, const std::string& application, int recentFileCount,
                 int firstRecentFileWxId) {
    const std::filesystem::path folder = ProfileFolder(application);
    std::error_code error;
    // A failure here is ignored and shows up later as a failed save.
    std::filesystem::create_directories(folder, error);
    path_ = folder / (application + ".conf");
    // A FIFO, a device or an outsized file in the profile's place would hang
    // or stall the start; such a profile is neither read nor written over,
    // and the settings live in memory for this run.
    usable_ = UsableProfile(path_);
    const bool usable = usable_;
    // An unusable profile gets an empty local file name and no wxCONFIG_USE_LOCAL_FILE, so nothing
    // is read from disk.
    config_ = std::make_unique<wxFileConfig>(wxString::FromUTF8(application.c_str()),
                                             wxString::FromUTF8(vendor.c_str()), usable ? ToWx(path_) : wxString(),
                                             wxString(), usable ? wxCONFIG_USE_LOCAL_FILE : 0);
    // wxFileConfig's own save would replace a linked profile by a plain file
    // and leave its temporary file behind when killed; ours does neither.
    config_->DisableAutoSave();
    history_ = std::make_unique<wxFileHistory>(static_cast<size_t>(recentFileCount), firstRecentFileWxId);
    // wxFileHistory::Load reads from the config's current path, so the path is set to the group
    // before loading and back to the root afterwards.
    config_->SetPath("/" + kRecentGroup);
    history_->Load(*config_);
    config_->SetPath("/");
}

Profile::~Profile() {
    // Saving again happens only when the last save failed; a profile that was never written or
    // saved successfully is left alone.
    if (config_ && unsaved_) Save();
}

bool Profile::Save() {
    if (!usable_) {
        failure_ = "something that is not a settings file is in its place";
        return false;
    }
    wxMemoryOutputStream text;
    // The config is turned into text in memory first, so a failure at this step leaves the file on
    // disk untouched.
    unsaved_ = !config_->Save(text, wxConvUTF8);
    if (unsaved_) {
        failure_ = "the settings could not be written out";
        return false;
    }
    const wxStreamBuffer& buffer = *text.GetOutputStreamBuffer();
    const platform::SafeWriteResult saved =
        platform::WriteFileSafely(path_, buffer.GetBufferStart(), buffer.GetIntPosition());
    unsaved_ = !saved.ok;
    // An empty `failure_` means the last save worked, and TellFailure checks for that.
    failure_ = !unsaved_              ? std::string()
               : saved.reason.empty() ? std::string("the file could not be written")
                                      : saved.reason;
    return !unsaved_;
}

// Every move of a panel writes the profile: a home that cannot be written
// would otherwise fill the log with the same failure.
void Profile::SaveAndTellFailure() {
    if (!Save()) TellFailure();
}

void Profile::TellFailure() {
    // `told_` is set before `tell_` runs, so a run gives at most one message. A failure that
    // happens before `tell_` is set stays in `failure_` and is told by TellFirstSaveFailure.
    if (told_ || !tell_ || failure_.empty()) return;
    told_ = true;
    tell_(wxString(L"Settings could not be saved to " + NameInText(WideFromPath(path_)) + L": " +
                   WideFromUtf8(failure_) +
                   L". They stay as set while the program runs, and saving them is tried again when it closes."));
}

void Profile::TellFirstSaveFailure(std::function<void(const wxString&)> tell) {
    tell_ = std::move(tell);
    TellFailure();
}

int Profile::GetInt(const wxString& section, const wxString& key, int fallback) const {
    long value = fallback;
    // A missing key or one that cannot be read gives `fallback`.
    if (!config_->Read("/" + section + "/" + key, &value)) return fallback;
    return static_cast<int>(value);
}

void Profile::WriteInt(const wxString& section, const wxString& key, int value) {
    config_->Write("/" + section + "/" + key, static_cast<long>(value));
    SaveAndTellFailure();
}

wxString Profile::GetString(const wxString& section, const wxString& key, const wxString& fallback) const {
    return config_->Read("/" + section + "/" + key, fallback);
}

void Profile::WriteString(const wxString& section, const wxString& key, const wxString& value) {
    config_->Write("/" + section + "/" + key, value);
    SaveAndTellFailure();
}

void Profile::AddRecentFile(const std::filesystem::path& path) {
    history_->AddFileToHistory(ToWx(path));
    SaveRecentFiles();
}

void Profile::RemoveRecentFile(int index) {
    // An index outside the history is ignored.
    if (index < 0 || static_cast<size_t>(index) >= history_->GetCount()) return;
    history_->RemoveFileFromHistory(static_cast<size_t>(index));
    SaveRecentFiles();
}

void Profile::ShowRecentFilesIn(wxMenu& menu) {
    // UseMenu makes the history update this menu on every later add or removal.
    history_->UseMenu(&menu);
    history_->AddFilesToMenu(&menu);
}

void Profile::SaveRecentFiles() {
    // The group is deleted first, so an entry no longer in the history is not left behind: when
    // the history shrinks from four to three, the fourth key would otherwise remain.
    config_->DeleteGroup("/" + kRecentGroup);
    config_->SetPath("/" + kRecentGroup);
    history_->Save(*config_);
    config_->SetPath("/");
    SaveAndTellFailure();
}

}  // namespace ridgeforge::ui
