// Requests of the dialog commands, decoded from the page's arguments into what a native dialog
// needs. Nothing here shows a dialog; the platform layer does that (see NativeServices in bridge.h).
#pragma once

#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

enum class MessageIcon { Info, Warning, Error };

struct MessageButton {
  std::string label;   // text on the button: "OK", "Cancel", "Yes", "No" or a custom label
  std::string answer;  // what pressing it answers: "Ok", "Cancel", "Yes", "No" or the custom label
};

struct MessageBoxRequest {
  std::string window_label = "main";  // owner window
  std::string title;                  // never empty: defaults to the product name
  std::string message;
  MessageIcon icon = MessageIcon::Info;
  std::vector<MessageButton> buttons;  // in display order, at least one
  // Escape, the close box, or a box that cannot be shown answers this.
  static constexpr std::string_view kDismissAnswer = "Cancel";
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;  // without the dot
};

struct FolderPickerRequest {
  std::string window_label = "main";
  std::optional<std::string> title;
  std::optional<std::string> start_folder;  // from defaultPath; none: where the system chooses
  bool recursive = false;                   // grant the whole tree instead of direct entries
  std::optional<bool> can_create_directories;
};

struct SaveDialogRequest {
  std::string window_label = "main";
  std::optional<std::string> title;
  std::optional<std::string> start_folder;  // none: where the system chooses
  std::string proposed_name;                // may be empty
  std::vector<FileFilter> filters;
  std::optional<std::string> default_extension;  // first extension of the first filter
  std::optional<bool> can_create_directories;
};

// Thrown by the decoders for a missing or mistyped argument; what() is the full error text.
struct ArgumentError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Is there a folder at this path? Injected so the mapping stays testable without a disk.
using FolderTest = std::function<bool(const std::string&)>;
bool folder_exists_on_disk(const std::string& path);

// "plugin:dialog|message" arguments (the payload object). `default_title` is the product name.
MessageBoxRequest decode_message_box(const nlohmann::json& args, std::string_view default_title);

// `options` of "plugin:dialog|open". Only a single-folder pick (directory true, multiple false)
// is supported; anything else is an ArgumentError.
FolderPickerRequest decode_folder_picker(const nlohmann::json& options, const FolderTest& is_folder);

// `options` of "plugin:dialog|save".
SaveDialogRequest decode_save_dialog(const nlohmann::json& options, const FolderTest& is_folder);

// Where a dialog starts for a `defaultPath`: "/" and "\" both separate components. An existing
// folder: that folder and no name. Otherwise the parent (when non-empty) and the last component.
struct StartingPlace {
  std::optional<std::string> folder;
  std::string name;
};
StartingPlace starting_place(std::string_view default_path, const FolderTest& is_folder);

// The save dialog appends the default extension to a chosen name without one: a name that does not
// end with a dot and at least one other character ("Card", "Card."), as the page's ensureExtension.
std::string apply_default_extension(std::string path, const std::optional<std::string>& extension);

// The toolkit asks before replacing the file the user named; when the default extension was then
// added, the file really written is another one, and this question is asked about it instead:
// nothing to ask when the name stayed as chosen or nothing is there yet. The box answers
// kReplaceAnswer to go on; anything else cancels the save.
using FileTest = std::function<bool(const std::string&)>;
bool entry_exists_on_disk(const std::string& path);  // anything there, a link counted as itself
inline constexpr std::string_view kReplaceAnswer = "Replace";
std::optional<MessageBoxRequest> replace_question(const std::string& chosen, const std::string& written,
                                                  const FileTest& exists, std::string_view title);

// A path picked in a dialog that is not UTF-8 text cannot travel to the page (it would arrive
// mangled and every write to it would fail): the box that says so, with an error icon. Its
// message is also the command's error text.
MessageBoxRequest unusable_name_box(std::string_view path, bool folder, std::string_view title);

}  // namespace quorvel
