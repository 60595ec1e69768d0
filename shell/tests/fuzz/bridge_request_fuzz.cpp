// Fuzzes how the bridge decodes a request: method, address, headers, content type and body, for
// every command the page uses, with this run's key so the decoding is reached. Dialogs answer at
// once and no file is granted, so nothing touches the disk. Every request must get exactly one
// answer, with a known status and a JSON body.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>

#include "app_context.h"
#include "bridge.h"
#include "bridge_protocol.h"
#include "embedded_assets.h"
#include "fs_service.h"
#include "fuzz_check.h"

namespace {

using namespace quorvel;

class InstantNative final : public NativeServices {
 public:
  std::string next;  // what the dialogs answer
  void message_box(const MessageBoxRequest&, std::function<void(std::string)> done) override { done(next); }
  void pick_folder(const FolderPickerRequest&, PathDone done) override { done(next, std::nullopt); }
  void save_file(const SaveDialogRequest&, PathDone done) override { done(next, std::nullopt); }
  std::optional<std::string> known_folder(int directory) override {
    if (directory == 7) return std::string("/nonexistent-downloads");
    return std::nullopt;
  }
  void run_in_background(std::function<void()> work, std::function<void()> then_on_main) override {
    work();
    then_on_main();
  }
};

const std::string kKey = "0123456789abcdefghij";
const std::string kCommands[] = {"plugin:fs|write_file", "plugin:fs|write_text_file",
                                 "plugin:fs|exists",     "plugin:dialog|message",
                                 "plugin:dialog|open",   "plugin:dialog|save",
                                 "plugin:path|join",     "plugin:path|resolve_directory",
                                 "plugin:app|name",      "plugin:__QUORVEL_CHANNEL__|fetch"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvel::fuzz::check;
  static const EmbeddedAssets empty{};
  static const AppContext context = build_app_context(empty);
  FuzzedDataProvider in(data, size);
  FileScope scope;  // nothing granted: every write stops before the disk
  InstantNative native;
  Bridge bridge(context, scope, native, kKey);

  BridgeRequest request;
  request.method = in.ConsumeBool() ? "POST" : in.ConsumeRandomLengthString(8);
  request.url = std::string(protocol::kBridgeOrigin) + "/";
  request.url += in.ConsumeBool() ? kCommands[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kCommands) - 1)]
                                  : in.ConsumeRandomLengthString(48);
  request.headers["Quorvel-Bridge-Key"] = in.ConsumeIntegralInRange(0, 15) == 0 ? "wrong" : kKey;
  request.headers["Content-Type"] = in.ConsumeBool() ? "application/json" : in.ConsumeRandomLengthString(24);
  for (int i = in.ConsumeIntegralInRange(0, 4); i > 0; --i) {
    std::string name = in.PickValueInArray({"path", "options", "origin", "PATH"});
    request.headers[name] = in.ConsumeRandomLengthString(128);
  }
  request.page_url = in.ConsumeBool() ? "quorvel://localhost/index.html" : in.ConsumeRandomLengthString(32);
  native.next = in.ConsumeRandomLengthString(64);

  // The body goes through the reader the platform uses, in pieces of fuzzed sizes.
  std::string rest = in.ConsumeRemainingBytesAsString();
  const std::size_t piece = rest.empty() ? 1 : 1 + std::size_t(static_cast<unsigned char>(rest[0])) % 97;
  std::size_t given = 0;
  auto read = [&](std::uint8_t* into, std::size_t count) {
    std::size_t n = std::min({count, piece, rest.size() - given});
    std::memcpy(into, rest.data() + given, n);
    given += n;
    return n;
  };
  std::optional<std::uint64_t> announced;
  if (!rest.empty() && rest[0] % 3 == 0) announced = rest.size();
  if (!rest.empty() && rest[0] % 3 == 1) announced = rest.size() / 2;
  auto body = read_request_body(read, announced);
  check(body.index() == 0, "a body in memory is always read");
  request.body = std::get<0>(std::move(body));
  check(request.body.size() == rest.size() &&
            std::equal(request.body.begin(), request.body.end(), reinterpret_cast<const std::uint8_t*>(rest.data())),
        "the body is read whole");

  // The write body decoder on its own, over the same bytes.
  auto decoded = decode_write_body(true, request.body);
  if (decoded.index() == 0) check(std::get<0>(decoded).has_value(), "a JSON body gives bytes");

  int answers = 0;
  bridge.handle(std::move(request), [&](BridgeAnswer answer) {
    ++answers;
    check(answer.status == 200 || answer.status == 204 || answer.status == 400 || answer.status == 403,
          "a known status");
    if (!answer.body.empty())
      check(!nlohmann::json::parse(answer.body, nullptr, false).is_discarded(), "the answer is JSON");
  });
  check(answers == 1, "exactly one answer");
  return 0;
}
