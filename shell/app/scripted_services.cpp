/*
 * A dialog call takes the next queued answer if there is one and otherwise hands the request
 * unchanged to the real services. One queue serves message boxes, folder pickers and save dialogs
 * alike, so answers must be given in the order the dialogs will be opened. A queued answer reaches
 * the callback through post_to_main, never inside the call itself.
 */
#include "scripted_services.h"

#include <utility>

#include "dialog_mapping.h"
#include "platform.h"

namespace quorvel {

void ScriptedServices::message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) {
  if (answers_.empty()) return real_.message_box(request, std::move(done));
  // The answer is taken off the queue before it is posted, so a second dialog opened before the
  // first callback runs gets the following answer.
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  platform::post_to_main([done = std::move(done), answer = std::move(answer)] { done(answer); });
}

void ScriptedServices::pick_folder(const FolderPickerRequest& request, PathDone done) {
  if (answers_.empty()) return real_.pick_folder(request, std::move(done));
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  platform::post_to_main([done = std::move(done), answer = std::move(answer)] {
    // The cancel word gives the callback neither a path nor an error.
    if (answer == kCancel) return done(std::nullopt, std::nullopt);
    done(answer, std::nullopt);
  });
}

void ScriptedServices::save_file(const SaveDialogRequest& request, PathDone done) {
  if (answers_.empty()) return real_.save_file(request, std::move(done));
  std::string answer = std::move(answers_.front());
  answers_.pop_front();
  platform::post_to_main([done = std::move(done), answer = std::move(answer)] {
    if (answer == kCancel) return done(std::nullopt, std::nullopt);
    done(answer, std::nullopt);  // as typed: the bridge adds the default extension
  });
}

}  // namespace quorvel
