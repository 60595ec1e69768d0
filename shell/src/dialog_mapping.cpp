/*
 * Turns the page's dialog arguments into requests for native dialogs, and builds the boxes a save
 * may need afterwards. The decoders read fields through ArgReader, whose fail calls name the
 * argument in the error. decode_message_box hands the buttons field to decode_buttons. The folder
 * and save decoders both pass defaultPath through starting_place with an injected folder test, so
 * they run without a disk. After a save, apply_default_extension and replace_question work on the
 * chosen path, and unusable_name_box reports a picked path that is not UTF-8.
 */
#include "dialog_mapping.h"

#include <filesystem>
#include <system_error>

#include "args.h"
#include "ascii.h"
#include "assets.h"

namespace quorvel {
namespace {

// Only the answer "Ok" gets a different label, "OK"; "Cancel", "Yes" and "No" show the same text
// they answer.
MessageButton system_button(std::string_view answer) {
  std::string label = answer == "Ok" ? "OK" : std::string(answer);
  return MessageButton{label, std::string(answer)};
}

// A missing field means a single OK button. A string names a system set. An object with exactly
// one key names a custom set whose value holds the labels: {"OkCancelCustom": ["Send", "Keep"]}
// gives two buttons that answer with their own labels.
std::vector<MessageButton> decode_buttons(const ArgReader& args) {
  const nlohmann::json* value = args.get("buttons");
  if (!value) return {system_button("Ok")};
  static constexpr std::string_view kVariants =
      "expected one of Ok, OkCancel, YesNo, YesNoCancel, OkCustom, OkCancelCustom, YesNoCancelCustom";
  if (value->is_string()) {
    const auto& name = value->get_ref<const std::string&>();
    if (name == "Ok") return {system_button("Ok")};
    if (name == "OkCancel") return {system_button("Ok"), system_button("Cancel")};
    if (name == "YesNo") return {system_button("Yes"), system_button("No")};
    if (name == "YesNoCancel") return {system_button("Yes"), system_button("No"), system_button("Cancel")};
    args.fail("buttons", "unknown variant `" + name + "`, " + std::string(kVariants));
  }
  if (!value->is_object() || value->size() != 1)
    args.fail("buttons", "invalid type: " + describe_json(*value) + ", " + std::string(kVariants));
  auto member = value->begin();
  const std::string variant = member.key();
  const nlohmann::json& labels = member.value();
  // For count 1 a bare string is accepted too, so {"OkCustom": "Done"} works like ["Done"].
  // Otherwise the array must hold exactly count items, and each item must be a string.
  auto label_list = [&](std::size_t count) {
    std::vector<MessageButton> out;
    if (count == 1 && labels.is_string())
      return std::vector<MessageButton>{{labels.get<std::string>(), labels.get<std::string>()}};
    if (!labels.is_array() || labels.size() != count)
      args.fail("buttons", variant + " expects " + std::to_string(count) + " labels");
    for (const auto& label : labels) {
      if (!label.is_string()) args.fail("buttons", variant + " labels must be strings");
      out.push_back({label.get<std::string>(), label.get<std::string>()});
    }
    return out;
  };
  if (variant == "OkCustom") return label_list(1);
  if (variant == "OkCancelCustom") return label_list(2);
  if (variant == "YesNoCancelCustom") return label_list(3);
  args.fail("buttons", "unknown variant `" + variant + "`, " + std::string(kVariants));
}

// An absent field means no filters. Each item gets its own ArgReader, so an error names the item's
// missing or mistyped name or extensions.
std::vector<FileFilter> decode_filters(const ArgReader& args) {
  const nlohmann::json* value = args.get("filters");
  if (!value) return {};
  if (!value->is_array()) args.fail("filters", "invalid type: " + describe_json(*value) + ", expected an array");
  std::vector<FileFilter> out;
  for (const auto& item : *value) {
    ArgReader filter(item, args.command(), "options");
    out.push_back(FileFilter{filter.required_string("name"), filter.required_strings("extensions")});
  }
  return out;
}

// Splits on both slash kinds and drops empty pieces, so "/a//b\c/" gives a, b and c. The loop runs
// while start <= size so that the last piece, which no separator ends, is still taken.
std::vector<std::string_view> components(std::string_view path) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) out.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace

// The error_code overload keeps a failing check from throwing, and any error reads as no folder.
bool folder_exists_on_disk(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool entry_exists_on_disk(const std::string& path) {
  std::error_code error;
  // symlink_status looks at a link itself, so a link whose target is gone still counts as an
  // entry. An error reads as nothing there.
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

StartingPlace starting_place(std::string_view default_path, const FolderTest& is_folder) {
  // A leading separator of either kind keeps the rebuilt path absolute, because components drops
  // it along with the other empty pieces.
  bool rooted = !default_path.empty() && (default_path.front() == '/' || default_path.front() == '\\');
  auto parts = components(default_path);
  // Joins the first count components with "/", so "\tmp\a.txt" rebuilds as "/tmp/a.txt".
  auto rebuild = [&](std::size_t count) {
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < count; ++i) {
      if (i > 0) out += '/';
      out += parts[i];
    }
    return out;
  };
  std::string whole = rebuild(parts.size());
  // The whole path is tried as a folder first. "/" has no components, so it arrives here as "/"
  // and becomes the start folder only if the test says it is one.
  if (!whole.empty() && is_folder(whole)) return StartingPlace{whole, ""};
  if (parts.empty()) return StartingPlace{};
  // Otherwise the last component is the proposed name. "/home/u/notes.txt" gives folder "/home/u"
  // and name "notes.txt", and "/x" gives "/" and "x". A bare "notes.txt" has an empty parent, so
  // the system picks the folder.
  std::string parent = rebuild(parts.size() - 1);
  std::string name(parts.back());
  if (parent.empty()) return StartingPlace{std::nullopt, name};
  return StartingPlace{parent, name};
}

std::string apply_default_extension(std::string path, const std::optional<std::string>& extension) {
  if (!extension || extension->empty()) return path;
  // Only "/" separates here, so the name tested is the text after the last slash. A path that ends
  // in a slash has an empty name and is left alone.
  auto slash = path.find_last_of('/');
  std::string_view name = std::string_view(path).substr(slash == std::string::npos ? 0 : slash + 1);
  // The page's ensureExtension reads "has an extension" the same way (a dot followed by at least one
  // character that is not a dot, at the end of the name), so it never moves the write away from
  // the one path this dialog grants: "Card." becomes "Card..png", not "Card.".
  const auto last_dot = name.find_last_of('.');
  const bool has_extension = last_dot != std::string_view::npos && last_dot + 1 < name.size();
  // An extension given with its dot is used as it is, so "Card" with "png" or ".png" both become
  // "Card.png". ".bashrc" and "a.tar.gz" already count as having one and stay unchanged.
  if (!name.empty() && !has_extension) path += extension->front() == '.' ? *extension : "." + *extension;
  return path;
}

std::optional<MessageBoxRequest> replace_question(const std::string& chosen, const std::string& written,
                                                  const FileTest& exists, std::string_view title) {
  // There is nothing to ask when no extension was added, because the dialog already asked about
  // the chosen name. There is also nothing to ask when the injected exists test finds the written
  // path free.
  if (written == chosen || !exists(written)) return std::nullopt;
  const auto slash = written.find_last_of('/');
  const std::string name = slash == std::string::npos ? written : written.substr(slash + 1);
  // A path with no slash lies in the current folder, shown as ".". A path whose only slash is the
  // first, such as "/x.png", lies in "/".
  const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : written.substr(0, slash);
  MessageBoxRequest request;
  request.title = std::string(title);
  request.message =
      "A file named \u201c" + name + "\u201d already exists in \u201c" + folder + "\u201d. Do you want to replace it?";
  request.icon = MessageIcon::Warning;
  request.buttons = {{std::string(kReplaceAnswer), std::string(kReplaceAnswer)}, system_button("Cancel")};
  return request;
}

MessageBoxRequest unusable_name_box(std::string_view path, bool folder, std::string_view title) {
  MessageBoxRequest request;
  request.title = std::string(title);
  request.message = std::string(folder ? "The folder \u201c" : "The file \u201c") + utf8_lossy(path) +
                    "\u201d cannot be used because its name is not valid UTF-8 text. " +
                    (folder ? "Rename it, or choose another folder." : "Choose another name.");
  request.icon = MessageIcon::Error;
  request.buttons = {system_button("Ok")};
  return request;
}

MessageBoxRequest decode_message_box(const nlohmann::json& payload, std::string_view default_title) {
  ArgReader args(payload, "message");
  MessageBoxRequest request;
  request.message = args.required_string("message");
  request.title = args.optional_string("title").value_or(std::string(default_title));
  // kind is matched regardless of case, so "WARNING" gives a warning icon. Any other kind, or
  // none, keeps the Info icon.
  if (auto kind = args.optional_string("kind")) {
    const std::string lower = ascii_lower(*kind);
    if (lower == "warning")
      request.icon = MessageIcon::Warning;
    else if (lower == "error")
      request.icon = MessageIcon::Error;
  }
  request.buttons = decode_buttons(args);
  return request;
}

FolderPickerRequest decode_folder_picker(const nlohmann::json& options, const FolderTest& is_folder) {
  ArgReader args(options, "open", "options");
  bool directory = args.optional_bool("directory").value_or(false);
  bool multiple = args.optional_bool("multiple").value_or(false);
  // Any other combination fails before the remaining options are read.
  if (!directory || multiple)
    args.fail("directory", "only picking a single folder is supported (directory true, multiple false)");
  FolderPickerRequest request;
  request.title = args.optional_string("title");
  if (auto path = args.optional_string("defaultPath")) {
    auto place = starting_place(*path, is_folder);
    // Only the folder is kept. A path that is not an existing folder therefore starts the picker
    // in its parent, and its last component is dropped.
    request.start_folder = place.folder;
  }
  decode_filters(args);  // checked for shape; a folder picker shows no file types
  request.recursive = args.optional_bool("recursive").value_or(false);
  request.can_create_directories = args.optional_bool("canCreateDirectories");
  return request;
}

SaveDialogRequest decode_save_dialog(const nlohmann::json& options, const FolderTest& is_folder) {
  ArgReader args(options, "save", "options");
  SaveDialogRequest request;
  request.title = args.optional_string("title");
  if (auto path = args.optional_string("defaultPath")) {
    auto place = starting_place(*path, is_folder);
    request.start_folder = place.folder;
    request.proposed_name = place.name;
  }
  request.filters = decode_filters(args);
  // Filters [{name: "Image", extensions: ["png", "jpg"]}] give "png". With no filters, or a first
  // filter without extensions, default_extension stays empty and no extension is added.
  if (!request.filters.empty() && !request.filters.front().extensions.empty())
    request.default_extension = request.filters.front().extensions.front();
  request.can_create_directories = args.optional_bool("canCreateDirectories");
  return request;
}

}  // namespace quorvel
