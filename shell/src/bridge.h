// The command bridge: answers the page's calls to ipc://localhost/<command key>.
//
// Threading: construct, call handle() and receive every Reply on the main (GTK) thread. The
// Bridge runs no thread of its own; blocking work goes through NativeServices::run_in_background
// and dialogs through the NativeServices dialog calls, which must call `done` on the main thread.
// handle() never throws; every failure becomes an error answer.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "app_context.h"
#include "dialog_mapping.h"
#include "scope.h"

namespace quorvel {

struct BridgeRequest {
  std::string method = "POST";
  std::string url;                             // full request address: "ipc://localhost/plugin%3Afs%7Cwrite_file"
  std::map<std::string, std::string> headers;  // any case; the bridge lower-cases the names
  std::vector<std::uint8_t> body;
  std::optional<std::string> body_error;  // the body could not be read: answered with this text
  std::string window_label = "main";
  std::string webview_label = "main";
  // The calling web view's current address (webkit_web_view_get_uri). When empty, the request's
  // "Origin" header is used instead. A call is local only when it is the page origin.
  std::string page_url;
};

struct BridgeAnswer {
  int status = 200;
  std::string body;  // JSON text (ok value, or the error text as a JSON string)
  // Content-Type and Access-Control-Allow-Origin included; send them all as they are.
  std::vector<std::pair<std::string, std::string>> headers;
};

using Reply = std::function<void(BridgeAnswer)>;
using PathDone = std::function<void(std::optional<std::string> path, std::optional<std::string> error)>;

// Implemented by the platform layer.
class NativeServices {
 public:
  virtual ~NativeServices() = default;
  // Modal box; done(answer) with the pressed button's answer, or "Cancel" when dismissed or
  // when the box cannot be shown.
  virtual void message_box(const MessageBoxRequest& request, std::function<void(std::string)> done) = 0;
  // done(path, nothing) when picked, done(nothing, nothing) when cancelled, done(nothing, error).
  virtual void pick_folder(const FolderPickerRequest& request, PathDone done) = 0;
  // As pick_folder, with the path as the user chose it: the Bridge adds the default extension
  // (apply_default_extension in dialog_mapping.h) and asks before replacing that file.
  virtual void save_file(const SaveDialogRequest& request, PathDone done) = 0;
  // Absolute path of a known folder by directory number (7: Downloads), or nothing. Main thread.
  virtual std::optional<std::string> known_folder(int directory) = 0;
  // Runs `work` on a worker thread, then `then_on_main` on the main thread.
  virtual void run_in_background(std::function<void()> work, std::function<void()> then_on_main) = 0;
};

class Bridge {
 public:
  // All references must outlive the Bridge. `key` is this run's bridge key (make_bridge_key()).
  Bridge(const AppContext& context, FileScope& scope, NativeServices& native, std::string key);

  // Answers one request through `reply`, exactly once, now or later.
  void handle(BridgeRequest request, Reply reply);

 private:
  struct Call;
  void dispatch(Call& call, const Reply& reply);

  const AppContext& context_;
  FileScope& scope_;
  NativeServices& native_;
  std::string key_;
};

// Reads a request body into one buffer, sized once when the size is known. `read` fills up to
// `size` bytes and answers how many (0 at the end), or throws std::runtime_error. Run it off the
// main thread. A body that does not fit in memory, or a failed read, gives the error text. A
// buffer of more than `memory` bytes counts as one that cannot be had (the test build uses it to
// run out of memory at a set point).
using BodyRead = std::function<std::size_t(std::uint8_t* into, std::size_t size)>;
std::variant<std::vector<std::uint8_t>, std::string> read_request_body(
    const BodyRead& read, std::optional<std::uint64_t> size,
    std::size_t memory = std::numeric_limits<std::size_t>::max());

// Helpers for answers, exposed for the platform layer's own error paths.
BridgeAnswer ok_answer(const std::string& json_value);
BridgeAnswer error_answer(std::string_view text, int status = 400);

}  // namespace quorvel
