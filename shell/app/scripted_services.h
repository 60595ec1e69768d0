// Test executable only: native dialogs answered from a queue given on the command line, so the
// end-to-end tests can pick folders and files without driving the toolkit's dialogs. Message
// boxes, known folders and background work pass through to the real services, and so do the
// dialogs once the queue is empty.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "bridge.h"

namespace quorvel {

class ScriptedServices final : public NativeServices {
 public:
  // Each answer is a path for the folder picker or the save dialog, the word ":cancel" for a
  // cancelled dialog, or a button answer ("Ok", "Cancel", a custom label) for a message box.
  static constexpr const char* kCancel = ":cancel";

  ScriptedServices(NativeServices& real, const std::vector<std::string>& answers)
      : real_(real), answers_(answers.begin(), answers.end()) {}

  void message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) override;
  void pick_folder(const FolderPickerRequest& request, PathDone done) override;
  void save_file(const SaveDialogRequest& request, PathDone done) override;
  std::optional<std::string> known_folder(int directory) override { return real_.known_folder(directory); }
  void run_in_background(std::function<void()> work, std::function<void()> then_on_main) override {
    real_.run_in_background(std::move(work), std::move(then_on_main));
  }

 private:
  NativeServices& real_;
  std::deque<std::string> answers_;
};

}  // namespace quorvel
