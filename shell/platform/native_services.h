// The platform's half of the command bridge: native message boxes, folder and save dialogs,
// known folders and background work. Plain C++ header; GTK stays in the .cpp.
#pragma once

#include "bridge.h"
#include "platform.h"

namespace quorvel::platform {

class DesktopServices final : public NativeServices {
 public:
  // Dialogs are modal to the host's main window (or free-standing when it is gone).
  explicit DesktopServices(const Host& host) : host_(host) {}

  void message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) override;
  void pick_folder(const FolderPickerRequest& request, PathDone done) override;
  void save_file(const SaveDialogRequest& request, PathDone done) override;
  std::optional<std::string> known_folder(int directory) override;
  void run_in_background(std::function<void()> work, std::function<void()> then_on_main) override;

 private:
  const Host& host_;
};

}  // namespace quorvel::platform
