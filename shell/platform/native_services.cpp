/*
 * Shows the bridge's native dialogs without blocking the event loop and answers each request later
 * from the dialog's "response" signal. Each dialog gets a heap state, handed to
 * g_signal_connect_data, that holds the request's AnswerOnce callback and, for message boxes, the
 * answer behind each button index. The destroy notify deletes that state, so a request whose
 * dialog ends unanswered still gets its default answer. Folder and save dialogs share one chooser
 * builder. Known folders and background work are passed on to the main-loop helpers.
 */
#include "native_services.h"

#include <gtk/gtk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "answer_once.h"
#include "bridge_protocol.h"
#include "gobject_ptr.h"
#include "main_loop.h"

namespace quorvel::platform {

namespace {

// One open message box: its buttons' answers, and `done`, answered with the pressed button, or
// with "Cancel" when the box goes away any other way (Escape, the close box, its owner closing).
struct MessageBoxState {
  std::vector<std::string> answers;
  AnswerOnce<std::string> done;
};

// The dialog is destroyed outside `guarded`, so it goes away even when answering throws.
void on_message_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
  auto* state = static_cast<MessageBoxState*>(data);
  guarded("answering a message box", [&] {
    // Response ids are the button indexes given at creation. With buttons "Yes" and "No", response
    // 1 answers answers[1]. Escape or the close box send a negative id such as
    // GTK_RESPONSE_DELETE_EVENT (-4), which falls to the dismiss answer.
    if (response >= 0 && static_cast<size_t>(response) < state->answers.size())
      state->done(state->answers[static_cast<size_t>(response)]);
    else
      state->done(std::string(MessageBoxRequest::kDismissAnswer));
  });
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Dropping the state answers a box that was never answered.
void free_message_state(gpointer data, GClosure*) noexcept {
  std::unique_ptr<MessageBoxState> state(static_cast<MessageBoxState*>(data));
}

// Info, and any value not listed, maps to GTK_MESSAGE_INFO.
GtkMessageType message_type(MessageIcon icon) {
  switch (icon) {
    case MessageIcon::Warning:
      return GTK_MESSAGE_WARNING;
    case MessageIcon::Error:
      return GTK_MESSAGE_ERROR;
    case MessageIcon::Info:
      break;
  }
  return GTK_MESSAGE_INFO;
}

// Case-insensitive glob for one extension: "png" -> "*.[pP][nN][gG]".
std::string extension_pattern(const std::string& extension) {
  // "*" and an empty extension both match every file.
  if (extension == "*" || extension.empty()) return "*";
  std::string pattern = "*.";
  for (char c : extension) {
    const char lower = g_ascii_tolower(c);
    const char upper = g_ascii_toupper(c);
    // A character with no case form is kept as is. Glob metacharacters are bracketed so they match
    // literally: "a?" becomes "*.[aA][?]".
    if (lower == upper) {
      if (c == '*' || c == '?' || c == '[' || c == ']') {
        pattern += '[';
        pattern += c;
        pattern += ']';
      } else {
        pattern += c;
      }
    } else {
      pattern += '[';
      pattern += lower;
      pattern += upper;
      pattern += ']';
    }
  }
  return pattern;
}

// One open file chooser: answers `done` exactly once (a chooser that goes away unanswered counts
// as cancelled) and lets go of the chooser afterwards.
struct ChooserState {
  GObjectPtr<GtkFileChooserNative> chooser;
  AnswerOnce<std::optional<std::string>, std::optional<std::string>> done;
};

// Only GTK_RESPONSE_ACCEPT yields a path. Cancel, Escape or closing all answer with no path and no
// error.
void on_chooser_response(GtkNativeDialog* dialog, gint response, gpointer data) noexcept {
  auto* state = static_cast<ChooserState*>(data);
  guarded("answering a file dialog", [&] {
    if (response != GTK_RESPONSE_ACCEPT) {
      state->done(std::nullopt, std::nullopt);
    } else {
      GCharPtr file(gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
      // gtk_file_chooser_get_filename gives null for a choice that has no local path.
      if (!file) {
        state->done(std::nullopt, std::string("the chosen location is not a local file"));
      } else {
        state->done(std::string(file.get()), std::nullopt);
      }
    }
  });
  // Let go of the chooser once this signal emission is over.
  auto* raw = state->chooser.release();
  // The pointer is moved out of the state first. Deleting it inside the handler could drop the
  // last reference to the object that is emitting the signal.
  post_to_main([raw] { GObjectPtr<GtkFileChooserNative> drop(raw); });
}

void free_chooser_state(gpointer data, GClosure*) noexcept {
  std::unique_ptr<ChooserState> state(static_cast<ChooserState*>(data));
}

void show_chooser(GtkWindow* parent, GtkFileChooserAction action, const std::optional<std::string>& title,
                  const std::optional<std::string>& folder, const std::string& name,
                  const std::vector<FileFilter>& filters, const std::optional<bool>& can_create, PathDone done) {
  const char* shown_title = title ? title->c_str() : nullptr;
  auto chooser = adopt(gtk_file_chooser_native_new(shown_title, parent, action, nullptr, nullptr));
  if (!chooser) {
    done(std::nullopt, std::string("the file dialog could not be created"));
    return;
  }
  GtkFileChooser* as_chooser = GTK_FILE_CHOOSER(chooser.get());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser.get()), TRUE);
  gtk_file_chooser_set_local_only(as_chooser, TRUE);
  // Left unset, the toolkit's own default for folder creation stays.
  if (can_create) gtk_file_chooser_set_create_folders(as_chooser, *can_create ? TRUE : FALSE);
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE) gtk_file_chooser_set_do_overwrite_confirmation(as_chooser, TRUE);
  // An empty start folder counts as none.
  if (folder && !folder->empty()) gtk_file_chooser_set_current_folder(as_chooser, folder->c_str());
  if (action == GTK_FILE_CHOOSER_ACTION_SAVE && !name.empty())
    gtk_file_chooser_set_current_name(as_chooser, name.c_str());
  for (const auto& filter : filters) {
    GtkFileFilter* gtk_filter = gtk_file_filter_new();  // floating; the chooser sinks it
    gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
    for (const auto& extension : filter.extensions)
      gtk_file_filter_add_pattern(gtk_filter, extension_pattern(extension).c_str());
    gtk_file_chooser_add_filter(as_chooser, gtk_filter);
  }

  auto state = std::make_unique<ChooserState>(GObjectPtr<GtkFileChooserNative>(),
                                              AnswerOnce<std::optional<std::string>, std::optional<std::string>>(
                                                  std::move(done), {std::nullopt, std::nullopt}));
  // Taken before the move, because `chooser` is empty once it has been moved into the state.
  GtkNativeDialog* native = GTK_NATIVE_DIALOG(chooser.get());
  state->chooser = std::move(chooser);
  // The state now belongs to the signal connection; free_chooser_state deletes it once GTK lets go
  // of the handler.
  g_signal_connect_data(native, "response", G_CALLBACK(on_chooser_response), state.release(), free_chooser_state,
                        GConnectFlags{});
  gtk_native_dialog_show(native);
}

}  // namespace

// Buttons get ids 0 to n-1, in the same order as `answers`. When the dialog cannot be made, `done`
// gets the dismiss answer at once.
void DesktopServices::message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) {
  GtkWindow* parent = gtk_window_of(host_.window());
  GtkWidget* dialog =
      gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             message_type(request.icon), GTK_BUTTONS_NONE, "%s", request.message.c_str());
  if (dialog == nullptr) {
    done(std::string(MessageBoxRequest::kDismissAnswer));
    return;
  }
  gtk_window_set_title(GTK_WINDOW(dialog), request.title.c_str());
  auto state = std::make_unique<MessageBoxState>(
      std::vector<std::string>(),
      AnswerOnce<std::string>(std::move(done), std::string(MessageBoxRequest::kDismissAnswer)));
  for (size_t i = 0; i < request.buttons.size(); ++i) {
    // A plain label: custom texts keep their underscores.
    GtkWidget* button = gtk_button_new_with_label(request.buttons[i].label.c_str());
    gtk_widget_set_can_default(button, TRUE);
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, static_cast<gint>(i));
    gtk_widget_show(button);
    state->answers.push_back(request.buttons[i].answer);
  }
  // The first button becomes the default, so Enter picks it. A box with no buttons can only be
  // dismissed.
  if (!request.buttons.empty()) gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  g_signal_connect_data(dialog, "response", G_CALLBACK(on_message_response), state.release(), free_message_state,
                        GConnectFlags{});
  gtk_window_present(GTK_WINDOW(dialog));
}

void DesktopServices::pick_folder(const FolderPickerRequest& request, PathDone done) {
  show_chooser(gtk_window_of(host_.window()), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, request.title,
               request.start_folder, {}, {}, request.can_create_directories, std::move(done));
}

void DesktopServices::save_file(const SaveDialogRequest& request, PathDone done) {
  show_chooser(gtk_window_of(host_.window()), GTK_FILE_CHOOSER_ACTION_SAVE, request.title, request.start_folder,
               request.proposed_name, request.filters, request.can_create_directories, std::move(done));
}

// Only the download directory is known here. It gives nothing when the system names no Downloads
// folder, and every other id also gives nothing.
std::optional<std::string> DesktopServices::known_folder(int directory) {
  if (directory == protocol::kDirectoryDownload) {
    std::string downloads = downloads_dir();
    if (!downloads.empty()) return downloads;
  }
  return std::nullopt;
}

// The `platform::` qualifier is needed because this member hides the free function of the same
// name.
void DesktopServices::run_in_background(std::function<void()> work, std::function<void()> then_on_main) {
  platform::run_in_background(std::move(work), std::move(then_on_main));
}

}  // namespace quorvel::platform
