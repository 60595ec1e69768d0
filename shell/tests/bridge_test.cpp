/*
 * Tests for Bridge and for the write and body-reading code under it. The BridgeTest fixture builds
 * a request whose URL is a percent-encoded command under the bridge origin and which carries the
 * bridge key and a content type. It hands the request to handle, runs FakeNative's queued
 * background work and expects exactly one answer. Grants in the FileScope, made directly or
 * through the fake folder and save dialogs, decide which paths write and exists may reach; tests
 * check both the JSON answers and what changed on disk. Later tests call perform_write and
 * read_request_body directly, with links, FIFOs, races, full disks and size limits, and check that
 * files stay whole.
 */
#include "bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <future>
#include <limits>
#include <nlohmann/json.hpp>
#include <random>
#include <thread>

#include "app_context.h"
#include "bridge_protocol.h"
#include "fs_service.h"
#include "grants_file.h"
#include "random.h"
#include "test_support.h"

namespace quorvel {
namespace {

using test::bytes_of;
using Json = nlohmann::json;

// Percent-encodes every byte except ASCII letters, digits and -_.!~*'(). For example,
// "plugin:fs|write_file" becomes "plugin%3Afs%7Cwrite_file".
std::string uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || std::string_view("-_.!~*'()").find(char(c)) != std::string_view::npos) {
      out += char(c);
    } else {
      out += '%';
      // The high nibble comes first, then the low one, so 0xFF becomes "%FF" and 0x00 becomes
      // "%00".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string.
std::string read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Members are built in declaration order, so context comes from the asset table and bridge is
// built only after context, scope, native and key exist.
class BridgeTest : public ::testing::Test {
 public:
  test::AssetFixture assets{{{"/index.html", bytes_of("<!doctype html>")}}};
  AppContext context = build_app_context(assets.assets());
  FileScope scope;
  test::FakeNative native;
  std::string key = make_bridge_key();
  Bridge bridge{context, scope, native, key};
  test::TempDir dir;

  BridgeRequest request(std::string_view command, std::string body = "{}",
                        std::string type = std::string(protocol::kJsonContentType)) {
    BridgeRequest r;
    // The command is percent-encoded into the path, so characters such as ':' and '|' travel as
    // %3A and %7C.
    r.url = std::string(protocol::kBridgeOrigin) + "/" + uri_component(command);
    r.headers = {{"Quorvel-Bridge-Key", key}, {"Content-Type", type}};
    r.body = bytes_of(body);
    // The calling page is set to the app's own origin. Tests that change it, or the window label,
    // expect the command to be refused.
    r.page_url = "quorvel://localhost/index.html";
    return r;
  }

  // The target path goes percent-encoded in the "path" header and the options go unchanged in
  // "options", while the body carries the file's bytes.
  BridgeRequest write(std::string_view path, std::string body, std::string type = "application/octet-stream",
                      std::optional<std::string> options = std::nullopt) {
    auto r = request(protocol::kFsWriteFile, std::move(body), std::move(type));
    r.headers["path"] = uri_component(path);
    if (options) r.headers["options"] = *options;
    return r;
  }

  // A write may answer only from queued background work, so run_pending must run before the
  // answers are counted. An empty default answer is returned when none came, so the test can go on
  // past the failed expectation.
  BridgeAnswer call(BridgeRequest r) {
    std::vector<BridgeAnswer> got;
    bridge.handle(std::move(r), [&](BridgeAnswer answer) { got.push_back(std::move(answer)); });
    native.run_pending();
    EXPECT_EQ(got.size(), 1u);
    return got.empty() ? BridgeAnswer{} : got.front();
  }

  static void expect_ok(const BridgeAnswer& answer, const Json& value) {
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(Json::parse(answer.body), value);
  }
  static void expect_error(const BridgeAnswer& answer, std::string_view text) {
    EXPECT_EQ(answer.status, 400) << answer.body;
    // Parsing with exceptions turned off makes a body that is not JSON fail the assertion instead
    // of throwing out of the test.
    auto parsed = Json::parse(answer.body, nullptr, false);
    ASSERT_TRUE(parsed.is_string()) << answer.body;
    EXPECT_EQ(parsed.get<std::string>(), text);
  }
  // A missing header returns "<absent>", which shows up clearly in a failed comparison.
  static std::string header(const BridgeAnswer& answer, std::string_view name) {
    for (const auto& [k, v] : answer.headers)
      if (k == name) return v;
    return "<absent>";
  }
};

TEST_F(BridgeTest, WrongOrMissingKeyIsRefusedBeforeAnythingRuns) {
  std::string path = dir / "Card.png";
  scope.allow_directory(dir.path().string(), false);
  // Keys tried are no header at all, an empty key, one with an extra character, one missing its
  // first character, and an unrelated fresh key.
  std::vector<std::optional<std::string>> keys = {std::nullopt, "", key + "x", key.substr(1), make_bridge_key()};
  std::string flipped = key;
  // Changing the first character to 'a', or to 'b' when it already is 'a', always gives a key that
  // differs in exactly one place.
  flipped[0] = flipped[0] == 'a' ? 'b' : 'a';
  keys.push_back(flipped);
  for (const auto& given : keys) {
    // A write, a dialog and a command outside the ACL all get 403 here, so the key is checked
    // before the command, its ACL entry or its body is looked at.
    for (auto command : {protocol::kFsWriteFile, protocol::kDialogMessage, std::string_view("plugin:fs|read_file")}) {
      auto r = write(path, "bytes");
      r.url = std::string(protocol::kBridgeOrigin) + "/" + uri_component(command);
      r.body = bytes_of(std::string(command) == protocol::kDialogMessage ? "{\"message\":\"m\"}" : "x");
      r.headers.erase("Quorvel-Bridge-Key");
      if (given) r.headers["Quorvel-Bridge-Key"] = *given;
      auto answer = call(r);
      EXPECT_EQ(answer.status, 403);
      EXPECT_EQ(Json::parse(answer.body), "invalid bridge key");
      EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "quorvel://localhost");
    }
  }
  // Refused calls left no trace: no message box was shown, no background work ran and no file was
  // made.
  EXPECT_TRUE(native.boxes.empty());
  EXPECT_EQ(native.background_runs, 0);
  EXPECT_FALSE(std::filesystem::exists(path));

  // The key header's name is matched without regard to case.
  auto lower_case_name = request(protocol::kPathJoin, R"({"paths":["a"]})");
  lower_case_name.headers.erase("Quorvel-Bridge-Key");
  lower_case_name.headers["quorvel-bridge-key"] = key;
  expect_ok(call(lower_case_name), "a");
}

struct RefusalCase {
  std::string command;
  std::string error;
};

TEST_F(BridgeTest, RefusedAndUnknownCommandsNameWhatIsWrong) {
  // Commands of known plugins that are not granted, even with a suffix or a changed letter case,
  // get the ACL text. An unknown plugin and an unknown command each get their own "not found"
  // text.
  const RefusalCase cases[] = {
      {"plugin:fs|read_file", "Command plugin:fs|read_file not allowed by ACL"},
      {"plugin:fs|read_text_file", "Command plugin:fs|read_text_file not allowed by ACL"},
      {"plugin:fs|read_dir", "Command plugin:fs|read_dir not allowed by ACL"},
      {"plugin:fs|mkdir", "Command plugin:fs|mkdir not allowed by ACL"},
      {"plugin:fs|stat", "Command plugin:fs|stat not allowed by ACL"},
      {"plugin:log|log", "Command plugin:log|log not allowed by ACL"},
      {"plugin:fs|write_file|x", "Command plugin:fs|write_file|x not allowed by ACL"},
      {"plugin:Fs|write_file", "Command plugin:Fs|write_file not allowed by ACL"},
      {"plugin:tray|new", "plugin tray not found"},
      {"plugin:fs|open", "Command open not found"},
      {"plugin:fs|write", "Command write not found"},
      {"plugin:menu|new", "Command new not found"},
      {"my_command", "Command my_command not found"},
      {"", "Command  not found"},
      {std::string(protocol::kChannelFetch), "channel data not found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    auto answer = call(request(c.command));
    expect_error(answer, c.error);
    EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "quorvel://localhost");
    EXPECT_EQ(header(answer, "Content-Type"), "application/json");
  }
}

// The main window on the app origin is allowed. Another window label, or a page on another origin,
// is refused.
TEST_F(BridgeTest, CallsFromOtherWindowsOrPagesAreRefused) {
  auto other_window = request(protocol::kPathJoin, R"({"paths":["a"]})");
  other_window.window_label = "other";
  expect_error(call(other_window), "Command plugin:path|join not allowed by ACL");

  auto remote = request(protocol::kPathJoin, R"({"paths":["a"]})");
  remote.page_url = "https://example.com/";
  expect_error(call(remote), "Command plugin:path|join not allowed by ACL");

  auto by_origin_header = request(protocol::kPathJoin, R"({"paths":["a"]})");
  // With no page URL, an Origin header naming the app origin is accepted in its place. With
  // neither one, the call is refused.
  by_origin_header.page_url.clear();
  by_origin_header.headers["Origin"] = "quorvel://localhost";
  expect_ok(call(by_origin_header), "a");

  auto no_origin = request(protocol::kPathJoin, R"({"paths":["a"]})");
  no_origin.page_url.clear();
  expect_error(call(no_origin), "Command plugin:path|join not allowed by ACL");
}

TEST_F(BridgeTest, MalformedRequestsGetErrorsNotExceptions) {
  auto elsewhere = request(protocol::kPathJoin);
  // The same path under another origin is not a bridge call and gets 400.
  elsewhere.url = "https://localhost/plugin%3Apath%7Cjoin";
  EXPECT_EQ(call(elsewhere).status, 400);

  expect_error(call(request(protocol::kPathJoin, "{not json")),
               "invalid args for command `join`: the payload is not valid JSON");
  expect_error(call(request(protocol::kPathJoin, "\x01\x02", "application/octet-stream")),
               "invalid args for command `join`: expected a JSON object of arguments, found raw bytes");
  expect_error(call(request(protocol::kPathJoin, "[1,2]")),
               "invalid args for command `join`: expected an object of arguments, found an array");
  expect_error(call(request(protocol::kPathJoin, R"({"paths":"a"})")),
               "invalid args `paths` for command `join`: invalid type: a string, expected an array of strings");
  expect_error(call(request(protocol::kPathJoin, R"({"paths":["a",1]})")),
               "invalid args `paths` for command `join`: invalid type: a number in the array, expected a string");
  expect_error(call(request(protocol::kDialogMessage, R"({"title":"t"})")),
               "invalid args `message` for command `message`: missing required key message");
  expect_error(call(request(protocol::kDialogOpen, R"({})")),
               "invalid args `options` for command `open`: missing required key options");
  expect_error(call(request(protocol::kFsExists, R"({"path":42})")),
               "invalid args `path` for command `exists`: invalid type: a number, expected a string");
  expect_error(call(request(protocol::kPathResolveDirectory, R"({"directory":"7"})")),
               "invalid args `directory` for command `resolve_directory`: invalid type: a string, expected an integer");

  // A preflight needs no key. It gets 204 with the app origin and echoes the requested headers
  // back, and it starts no background work.
  auto preflight = request(protocol::kFsWriteFile);
  preflight.method = "OPTIONS";
  preflight.headers.clear();
  preflight.headers["Access-Control-Request-Headers"] = "quorvel-bridge-key,path,options,content-type";
  auto answer = call(preflight);
  EXPECT_EQ(answer.status, 204);
  EXPECT_EQ(header(answer, "Access-Control-Allow-Origin"), "quorvel://localhost");
  EXPECT_EQ(header(answer, "Access-Control-Allow-Headers"), "quorvel-bridge-key,path,options,content-type");
  EXPECT_EQ(native.background_runs, 0);
}

TEST_F(BridgeTest, WritesIntoAGrantedFolder) {
  scope.allow_directory(dir.path().string(), false);
  std::string card = dir / "Card.png";
  { std::ofstream(card) << "old contents that are longer"; }
  expect_ok(call(write(card, "\x89PNG")), nullptr);
  EXPECT_EQ(read(card), "\x89PNG");

  expect_ok(call(write(card, "")), nullptr);  // a 0-byte payload leaves the file empty
  EXPECT_TRUE(std::filesystem::exists(card));
  EXPECT_EQ(std::filesystem::file_size(card), 0u);

  // The options text "undefined" is treated as no options, so the file is replaced.
  expect_ok(call(write(card, "fresh", "application/octet-stream", "undefined")), nullptr);
  EXPECT_EQ(read(card), "fresh");
  expect_ok(call(write(card, "+more", "application/octet-stream", R"({"append":true})")), nullptr);
  EXPECT_EQ(read(card), "fresh+more");

  std::string from_json = dir / "json.bin";
  // A JSON body is read as an array of byte values: [104,105,0,255] writes the four bytes "hi",
  // NUL and 0xFF.
  expect_ok(call(write(from_json, "[104,105,0,255]", "application/json")), nullptr);
  EXPECT_EQ(read(from_json), std::string("hi\0\xff", 4));

  auto text = write(dir / "notes.txt", "caf\xC3\xA9");
  text.url = std::string(protocol::kBridgeOrigin) + "/" + uri_component(protocol::kFsWriteTextFile);
  text.headers["options"] = R"({"create":true})";
  expect_ok(call(text), nullptr);
  EXPECT_EQ(read(dir / "notes.txt"), "caf\xC3\xA9");
  // There are six writes above, and each one runs exactly once as background work.
  EXPECT_EQ(native.background_runs, 6);
}

struct WriteErrorCase {
  std::string name;
  std::function<BridgeRequest(BridgeTest&)> make;
  std::string error;
};

TEST_F(BridgeTest, WriteErrors) {
  std::string granted = (dir.path() / "out").string();
  std::filesystem::create_directories(granted);
  scope.allow_directory(granted, false);
  std::filesystem::create_directories(granted + "/sub");
  std::string outside = dir / "outside.png";
  // A 1 MiB folder name followed by enough ".." to climb out of the granted folder is still
  // refused with the same text. It does not fail on the name's length.
  std::string huge = granted + "/" + std::string(1 << 20, 'x') + "/../../../outside.png";
  const WriteErrorCase cases[] = {
      {"outside the scope", [&](BridgeTest& t) { return t.write(outside, "x"); }, "forbidden path: " + outside},
      {"in a subfolder", [&](BridgeTest& t) { return t.write(granted + "/sub/Card.png", "x"); },
       "forbidden path: " + granted + "/sub/Card.png"},
      {"climbing out", [&](BridgeTest& t) { return t.write(granted + "/../outside.png", "x"); },
       "forbidden path: " + granted + "/../outside.png"},
      {"climbing out of a long path", [&](BridgeTest& t) { return t.write(huge, "x"); }, "forbidden path: " + huge},
      {"non-array body", [&](BridgeTest& t) { return t.write(granted + "/a", R"({"a":1})", "application/json"); },
       "unexpected invoke body"},
      {"array of non-bytes", [&](BridgeTest& t) { return t.write(granted + "/a", R"([1,300])", "application/json"); },
       "unexpected invoke body"},
      {"invalid JSON body", [&](BridgeTest& t) { return t.write(granted + "/a", "[1,", "application/json"); },
       "unexpected invoke body"},
      {"missing path",
       [&](BridgeTest& t) {
         auto r = t.write(granted + "/a", "x");
         r.headers.erase("path");
         return r;
       },
       "missing file path"},
      {"non-UTF-8 path",
       [&](BridgeTest& t) {
         auto r = t.write(granted + "/a", "x");
         // The bytes FF FE are not valid UTF-8 in any position.
         r.headers["path"] = uri_component(granted) + "/%FF%FE.png";
         return r;
       },
       "path is not a valid UTF-8"},
      {"open fails", [&](BridgeTest& t) { return t.write(granted + "/sub", "x"); },
       "failed to open file at path: " + granted + "/sub with error: Is a directory (os error 21)"},
      {"create new over an existing file",
       [&](BridgeTest& t) {
         std::ofstream(granted + "/exists.png") << "x";
         return t.write(granted + "/exists.png", "x", "application/octet-stream", R"({"createNew":true})");
       },
       "failed to open file at path: " + granted + "/exists.png with error: File exists (os error 17)"},
      {"no create for a missing file",
       [&](BridgeTest& t) {
         return t.write(granted + "/missing.png", "x", "application/octet-stream", R"({"create":false})");
       },
       "failed to open file at path: " + granted + "/missing.png with error: No such file or directory (os error 2)"},
      {"NUL in the path",
       [&](BridgeTest& t) {
         auto r = t.write(granted + "/a", "x");
         // %00 decodes to a NUL inside the name. The error text keeps the raw NUL byte.
         r.headers["path"] = uri_component(granted) + "/a%00b";
         return r;
       },
       "failed to open file at path: " + granted + std::string("/a\0b", 4) +
           " with error: file name contained an unexpected NUL byte"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(call(c.make(*this)), c.error);
  }
  // None of the refused writes created a file.
  EXPECT_FALSE(std::filesystem::exists(outside));
  EXPECT_FALSE(std::filesystem::exists(granted + "/sub/Card.png"));
  EXPECT_FALSE(std::filesystem::exists(granted + "/a"));
}

TEST_F(BridgeTest, WritesAnswerWhenTheirBackgroundWorkIsDone) {
  scope.allow_directory(dir.path().string(), false);
  // With defer set, background work waits in native.pending until it is run by hand.
  native.defer = true;
  std::vector<std::string> order;
  bridge.handle(write(dir / "one", "1"), [&](BridgeAnswer a) { order.push_back("one " + a.body); });
  bridge.handle(write(dir / "two", "2"), [&](BridgeAnswer a) { order.push_back("two " + a.body); });
  EXPECT_TRUE(order.empty());
  ASSERT_EQ(native.pending.size(), 2u);
  auto first = std::move(native.pending.front());
  native.pending.pop_front();
  // Only the second write is left queued, so run_pending completes it while the first still waits.
  native.run_pending();  // the second one finishes first
  first();
  // Answers come in the order their work finished, not the order the requests arrived. A finished
  // write answers with JSON null.
  EXPECT_EQ(order, (std::vector<std::string>{"two null", "one null"}));
}

TEST_F(BridgeTest, ExistsNeedsTheScopeAndAnswersTrueOrFalse) {
  scope.allow_directory(dir.path().string(), false);
  std::ofstream(dir / "there.png") << "x";
  auto exists = [&](const std::string& path) { return request(protocol::kFsExists, Json{{"path", path}}.dump()); };
  expect_ok(call(exists(dir / "there.png")), true);
  expect_ok(call(exists(dir / "missing.png")), false);
  expect_ok(call(exists(dir.path().string())), true);
  expect_error(call(exists("/etc/passwd")), "forbidden path: /etc/passwd");
  // The grant is not recursive, so a path inside a subfolder is refused even though the subfolder
  // does not exist.
  expect_error(call(exists(dir / "sub/x.png")), "forbidden path: " + (dir / "sub/x.png"));

  // The number 7 is resolved through native.folders to the test folder, and "there.png" is taken
  // relative to it.
  native.folders[7] = dir.path().string();
  expect_ok(call(request(protocol::kFsExists, Json{{"path", "there.png"}, {"options", {{"baseDir", 7}}}}.dump())),
            true);
}

TEST_F(BridgeTest, PathCommands) {
  expect_ok(call(request(protocol::kPathJoin, R"({"paths":["/home/u/Downloads","Card.png"]})")),
            "/home/u/Downloads/Card.png");
  expect_ok(call(request(protocol::kPathJoin, R"({"paths":[]})")), ".");
  // ".." removes "a", which leaves "b". An empty list joins to ".".
  expect_ok(call(request(protocol::kPathJoin, R"({"paths":["a","..","b"]})")), "b");

  native.folders[7] = "/home/u/Downloads";
  expect_ok(call(request(protocol::kPathResolveDirectory, R"({"directory":7})")), "/home/u/Downloads");
  expect_ok(call(request(protocol::kPathResolveDirectory, R"({"directory":7,"path":"x/y"})")), "/home/u/Downloads/x/y");
  expect_error(call(request(protocol::kPathResolveDirectory, R"({"directory":99})")),
               "the folder for directory 99 was not found");
  // Any number missing from native.folders, negative ones included, gets the same "not found"
  // text.
  expect_error(call(request(protocol::kPathResolveDirectory, R"({"directory":-5})")),
               "the folder for directory -5 was not found");
}

TEST_F(BridgeTest, AppCommands) {
  expect_ok(call(request("plugin:app|name")), "QuorvelEditor");
  expect_ok(call(request("plugin:app|version")), "0.1.0");
  expect_ok(call(request("plugin:app|identifier")), "com.quorvel.editor");
}

TEST_F(BridgeTest, MessageBoxAnswersThePressedButton) {
  native.box_answer = "Cancel";
  expect_ok(call(request(protocol::kDialogMessage, R"({"message":"Replace?","buttons":"OkCancel","kind":"WARNING"})")),
            "Cancel");
  ASSERT_EQ(native.boxes.size(), 1u);
  EXPECT_EQ(native.boxes[0].title, "QuorvelEditor");
  EXPECT_EQ(native.boxes[0].message, "Replace?");
  EXPECT_EQ(native.boxes[0].icon, MessageIcon::Warning);
  EXPECT_EQ(native.boxes[0].buttons.size(), 2u);
  EXPECT_EQ(native.boxes[0].window_label, "main");
  native.box_answer = "Ok";
  expect_ok(call(request(protocol::kDialogMessage, R"({"message":"Saved","title":"Quorvel"})")), "Ok");
  EXPECT_EQ(native.boxes[1].title, "Quorvel");
}

TEST_F(BridgeTest, PickedFolderIsGrantedForItsDirectEntries) {
  std::string out = dir / "out";
  std::string card = out + "/Card.png";
  std::filesystem::create_directories(out + "/sub");
  const std::string options = R"({"options":{"directory":true,"multiple":false,"title":"Choose an export folder"}})";

  native.picked = std::nullopt;  // cancelled
  // A cancelled picker answers null and grants nothing, so the write after it is refused.
  expect_ok(call(request(protocol::kDialogOpen, options)), nullptr);
  expect_error(call(write(card, "x")), "forbidden path: " + card);

  native.picked = out;
  expect_ok(call(request(protocol::kDialogOpen, options)), out);
  EXPECT_EQ(native.pickers.back().title, "Choose an export folder");
  // The picker is asked for a non-recursive folder, so only the folder's direct entries are
  // granted.
  EXPECT_FALSE(native.pickers.back().recursive);
  expect_ok(call(write(card, "x")), nullptr);
  expect_error(call(write(out + "/sub/Card.png", "x")), "forbidden path: " + out + "/sub/Card.png");

  native.picked = std::nullopt;
  // A failing dialog turns its error text into the error answer.
  native.dialog_error = "the folder dialog failed";
  expect_error(call(request(protocol::kDialogOpen, options)), "the folder dialog failed");
}

TEST_F(BridgeTest, SavedFileIsGrantedByItsExactPath) {
  std::string chosen = dir / "Card.png";
  native.saved = chosen;
  std::string options =
      Json{{"options",
            {{"defaultPath", dir / "Card.png"}, {"filters", {{{"name", "PNG image"}, {"extensions", {"png"}}}}}}}}
          .dump();
  expect_ok(call(request(protocol::kDialogSave, options)), chosen);
  ASSERT_EQ(native.saves.size(), 1u);
  // The save dialog's defaultPath is split into a start folder and a proposed name, and the
  // default extension comes from the filter's "png".
  EXPECT_EQ(native.saves[0].start_folder, dir.path().string());
  EXPECT_EQ(native.saves[0].proposed_name, "Card.png");
  EXPECT_EQ(native.saves[0].default_extension, "png");
  expect_ok(call(write(chosen, "x")), nullptr);
  // Only the exact saved path is granted. A sibling file in the same folder stays refused.
  expect_error(call(write(dir / "Other.png", "x")), "forbidden path: " + (dir / "Other.png"));

  native.saved = std::nullopt;
  expect_ok(call(request(protocol::kDialogSave, R"({"options":{}})")), nullptr);
}

TEST_F(BridgeTest, RandomHostileInputAlwaysGetsExactlyOneAnswer) {
  scope.allow_directory(dir.path().string(), false);
  native.folders[7] = dir.path().string();
  // The fixed seed makes each run see the same 2000 requests.
  std::mt19937 random(1234);
  // The length is random() % max, so noise is 0 to max-1 random bytes.
  auto noise = [&](std::size_t max) {
    std::string out(random() % max, '\0');
    for (auto& c : out) c = char(random() % 256);
    return out;
  };
  const std::vector<std::string> commands = {
      std::string(protocol::kFsWriteFile), std::string(protocol::kFsWriteTextFile),
      std::string(protocol::kFsExists),    std::string(protocol::kDialogMessage),
      std::string(protocol::kDialogOpen),  std::string(protocol::kDialogSave),
      std::string(protocol::kPathJoin),    std::string(protocol::kPathResolveDirectory)};
  const std::vector<std::string> bodies = {"{}",
                                           "[]",
                                           "null",
                                           "{\"path\":null}",
                                           "{\"paths\":[[]]}",
                                           "{\"options\":[]}",
                                           "{\"message\":{}}",
                                           "{\"directory\":1e400}"};
  for (int i = 0; i < 2000; ++i) {
    auto r = request(commands[random() % commands.size()]);
    switch (random() % 4) {
      case 0:
        r.body = bytes_of(noise(64));
        break;
      case 1:
        r.body = bytes_of(bodies[random() % bodies.size()]);
        break;
      case 2:
        r.headers["Content-Type"] = noise(8);
        break;
      default:
        r.headers["path"] = noise(32);
        r.headers["options"] = noise(16);
    }
    if (random() % 10 == 0) r.url += noise(8);
    std::vector<BridgeAnswer> got;
    // handle is called without run_pending, and exactly one answer is expected by the time it
    // returns.
    EXPECT_NO_THROW(bridge.handle(r, [&](BridgeAnswer answer) { got.push_back(std::move(answer)); }));
    ASSERT_EQ(got.size(), 1u) << i;
    // The key is always valid here, so only a success or an argument error may come back, and the
    // body must always be valid JSON.
    EXPECT_TRUE(got[0].status == 200 || got[0].status == 400) << got[0].status;
    EXPECT_FALSE(Json::parse(got[0].body, nullptr, false).is_discarded()) << got[0].body;
  }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

struct LinkCase {
  std::string name;
  std::string path;  // written to
  std::string refused_because;
};

TEST_F(BridgeTest, WritesAreDecidedOnTheRealLocation) {
  namespace fs = std::filesystem;
  const std::string out = dir / "out", tree = dir / "tree", elsewhere = dir / "elsewhere";
  for (const auto& folder : {out, tree, elsewhere}) fs::create_directories(folder);
  // setup creates the grants file under the data folder, so the folder grants that follow are
  // stored in it. Its contents are saved before any write is tried.
  PersistedScope persisted(scope, grants_file_path(dir.path() / "data"));
  persisted.setup();
  const std::string grants = grants_file_path(dir.path() / "data").string();
  scope.allow_directory(out, false);
  scope.allow_directory(tree, true);
  const std::string grants_before = read(grants);
  std::ofstream(elsewhere + "/target.txt") << "untouched";
  std::ofstream(out + "/real.png") << "inside";
  fs::create_symlink(elsewhere + "/target.txt", out + "/link");
  fs::create_symlink(out + "/real.png", out + "/alias.png");
  fs::create_symlink(elsewhere + "/new.txt", out + "/dangling");
  fs::create_symlink(elsewhere, tree + "/sub");
  fs::create_symlink(grants, out + "/grants");
  // A hard link shares the grants file's identity under another name, so it can only be refused by
  // checking what the file is, not what its name says.
  fs::create_hard_link(grants, out + "/hard");
  const LinkCase cases[] = {
      {"a link to a file outside", out + "/link", "links are never followed"},
      {"a link to a file inside", out + "/alias.png", "links are never followed"},
      {"a dangling link", out + "/dangling", "links are never followed"},
      {"a linked folder in a granted tree", tree + "/sub/x.png", "the real folder is outside"},
      {"a link to the grants file", out + "/grants", "the grants file is protected"},
      {"a hard link to the grants file", out + "/hard", "the grants file is protected by identity"},
      {"a hidden file", out + "/.bashrc", "hidden entries are not granted"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + ": " + c.refused_because);
    // Each write carries a body that would show up as a change if it reached the grants file, a
    // link's target or a new file.
    expect_error(call(write(c.path, "[\"/**\"]")), "forbidden path: " + c.path);
  }
  EXPECT_EQ(read(elsewhere + "/target.txt"), "untouched");
  EXPECT_EQ(read(out + "/real.png"), "inside");
  EXPECT_FALSE(fs::exists(elsewhere + "/new.txt"));
  EXPECT_FALSE(fs::exists(elsewhere + "/x.png"));
  EXPECT_FALSE(fs::exists(out + "/.bashrc"));
  EXPECT_EQ(read(grants), grants_before);
  EXPECT_TRUE(fs::is_symlink(out + "/link"));

  // The existence test looks at a link itself, and refuses a real folder outside.
  auto exists = [&](const std::string& path) { return request(protocol::kFsExists, Json{{"path", path}}.dump()); };
  // A dangling link is itself an entry in the granted folder, so exists answers true even though
  // its target is missing.
  expect_ok(call(exists(out + "/dangling")), true);
  // The path runs through a linked folder whose real place is outside every grant, so it is
  // refused.
  expect_error(call(exists(tree + "/sub/target.txt")), "forbidden path: " + tree + "/sub/target.txt");
  expect_error(call(exists(out + "/.bashrc")), "forbidden path: " + out + "/.bashrc");
}

TEST_F(BridgeTest, AFolderPickedThroughALinkIsGrantedWhereItReallyIs) {
  namespace fs = std::filesystem;
  const std::string real = dir / "real-out", linked = dir / "linked-out";
  fs::create_directories(real);
  fs::create_symlink(real, linked);
  native.picked = linked;
  expect_ok(call(request(protocol::kDialogOpen, R"({"options":{"directory":true,"multiple":false}})")), linked);
  // The picked link and the real folder behind it both reach the same grant, and both writes land
  // in the real folder.
  expect_ok(call(write(linked + "/Card.png", "via the link")), nullptr);
  expect_ok(call(write(real + "/Other.png", "direct")), nullptr);
  EXPECT_EQ(read(real + "/Card.png"), "via the link");
  EXPECT_EQ(read(real + "/Other.png"), "direct");
}

TEST_F(BridgeTest, ReplacedFilesAreWholeKeepTheirPermissionsAndLeaveNoTemporaryFiles) {
  namespace fs = std::filesystem;
  scope.allow_directory(dir.path().string(), false);
  const std::string kept = dir / "kept.png", fresh = dir / "fresh.png", chosen = dir / "chosen.png";
  std::ofstream(kept) << "old";
  fs::permissions(kept, fs::perms(0640));
  expect_ok(call(write(kept, "new")), nullptr);
  expect_ok(call(write(fresh, "new")), nullptr);
  expect_ok(call(write(chosen, "new", "application/octet-stream", R"({"mode":384})")), nullptr);  // 0600
  // umask can only be read by setting it, so it is set to 0 and put straight back.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A replaced file keeps its old mode exactly. A new one gets 0666, or the mode it was asked for,
  // with the umask bits removed.
  EXPECT_EQ(fs::status(kept).permissions(), fs::perms(0640));
  EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0666 & ~mask));
  EXPECT_EQ(fs::status(chosen).permissions(), fs::perms(0600 & ~mask));
  for (const auto& path : {kept, fresh, chosen}) EXPECT_EQ(read(path), "new");

  // Failures leave the old file and nothing else behind.
  expect_error(call(write(kept, "x", "application/octet-stream", R"({"createNew":true})")),
               "failed to open file at path: " + kept + " with error: File exists (os error 17)");
  EXPECT_EQ(read(kept), "new");
  std::vector<std::string> names;
  // After the replacements and the refused createNew, the folder holds only the three files, with
  // no temporary file left behind.
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"chosen.png", "fresh.png", "kept.png"}));
}

TEST_F(BridgeTest, AModeWithMoreThanPermissionBitsIsAnError) {
  namespace fs = std::filesystem;
  scope.allow_directory(dir.path().string(), false);
  const std::string target = dir / "Card.png";
  const struct {
    const char* name;
    const char* options;
    const char* octal;
  } cases[] = {
      {"set-user-ID", R"({"mode":2541})", "04755"},
      {"set-group-ID", R"({"mode":1517})", "02755"},
      {"sticky", R"({"mode":1023})", "01777"},
      {"every special bit", R"({"mode":4095})", "07777"},
      {"beyond every bit", R"({"mode":4096})", "010000"},
      {"set-user-ID, appending", R"({"mode":2541,"append":true})", "04755"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_error(call(write(target, "x", "application/octet-stream", c.options)),
                 std::string("mode ") + c.octal + " is not allowed: only permission bits (0777 at most) may be given");
    // A refused mode creates no file, appending included.
    EXPECT_FALSE(fs::exists(target));
  }
  const mode_t mask = ::umask(0);
  ::umask(mask);
  expect_ok(call(write(target, "x", "application/octet-stream", R"({"mode":511})")), nullptr);  // 0777
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0777 & ~mask));
}

TEST_F(BridgeTest, AFileTheUserCouldNotOpenForWritingIsLeftAsItIs) {
  namespace fs = std::filesystem;
  scope.allow_directory(dir.path().string(), false);
  // Judged by the permission bits, so that it holds for every user, a privileged one too.
  const struct {
    const char* name;
    unsigned mode;
    const char* options;
  } cases[] = {
      {"replacing a 0444 file", 0444, "{}"},
      {"replacing a 0555 file", 0555, "{}"},
      {"appending to a 0444 file", 0444, R"({"append":true})"},
      {"replacing a 0400 file that must exist", 0400, R"({"create":false})"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = dir / "read-only.png";
    fs::remove(target);
    std::ofstream(target) << "kept";
    fs::permissions(target, fs::perms(c.mode));
    expect_error(call(write(target, "new", "application/octet-stream", c.options)),
                 "failed to open file at path: " + target + " with error: Permission denied (os error 13)");
    EXPECT_EQ(read(target), "kept");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(c.mode));
  }
  // Each refused write left the read-only file as it was, and nothing else is in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

  // A new file may still be made read-only as it is written.
  for (const char* options : {R"({"mode":292})", R"({"mode":292,"append":true})"}) {
    SCOPED_TRACE(options);
    const std::string fresh = dir / "fresh.png";
    fs::remove(fresh);
    expect_ok(call(write(fresh, "new", "application/octet-stream", options)), nullptr);
    EXPECT_EQ(read(fresh), "new");
    EXPECT_EQ(fs::status(fresh).permissions(), fs::perms(0444));
  }
}

TEST_F(BridgeTest, AppendingNeverReachesTheGrantsFileSwappedInDuringTheWrite) {
  namespace fs = std::filesystem;
  const std::string out = dir / "out";
  fs::create_directories(out);
  PersistedScope persisted(scope, grants_file_path(dir.path() / "data"));
  persisted.setup();
  const std::string grants = grants_file_path(dir.path() / "data").string();
  scope.allow_directory(out, false);
  const std::string grants_before = read(grants);
  // Another process keeps swapping the card's name between a plain file and a hard link to the
  // grants file, each swap one atomic rename.
  const std::string card = out + "/card.txt", plain = dir / "plain", spare = out + "/.swap";
  std::ofstream(plain) << "";
  std::atomic<bool> stop = false;
  // Each swap first links the plain file or the grants file at a hidden spare name, then renames
  // it over the card, so the card always names one of the two.
  std::thread swapper([&] {
    for (bool to_grants = false; !stop; to_grants = !to_grants) {
      ::unlink(spare.c_str());
      if (::link(to_grants ? grants.c_str() : plain.c_str(), spare.c_str()) == 0) ::rename(spare.c_str(), card.c_str());
    }
  });
  WriteOptions append;
  append.append = true;
  append.create = false;
  int written = 0;
  for (int i = 0; i < 400; ++i) {
    PreparedWrite prepared{card, card, card, append, false, bytes_of("+")};
    // perform_write returns nothing on success and an error text on failure, so written counts the
    // appends that went through.
    if (!perform_write(prepared, scope)) ++written;
  }
  stop = true;
  swapper.join();
  EXPECT_EQ(read(grants), grants_before);
  // Each append that went through landed in the plain file: it holds exactly one '+' per success,
  // and the grants file is unchanged.
  EXPECT_EQ(read(plain), std::string(std::size_t(written), '+'));
}

TEST_F(BridgeTest, AnAppendNeverWaitsOnAFifoPutAtItsName) {
  namespace fs = std::filesystem;
  const std::string out = dir / "out";
  fs::create_directories(out);
  scope.allow_directory(out, false);
  const std::string card = out + "/card.txt", spare = out + "/.swap";
  const std::string not_regular =
      "failed to open file at path: " + card + " with error: the path is not a regular file";
  struct Case {
    const char* name;
    bool file_checked;  // a plain file is at the name when the write checks it
    bool with_reader;   // some process holds the FIFO open for reading
  };
  for (const Case& c : {Case{"in place of the file that was checked", true, false},
                        Case{"where no file was, the write creating one", false, false},
                        Case{"with a reader waiting on it", true, true}}) {
    SCOPED_TRACE(c.name);
    fs::remove(card);
    if (c.file_checked) std::ofstream(card) << "kept";
    WriteOptions append;
    append.append = true;
    append.create = !c.file_checked;
    PreparedWrite prepared{card, card, card, append, false, bytes_of("+")};
    int reader = -1;
    // After the checks and before the open, another process puts a FIFO at the name (one rename).
    const auto fifo_instead = [&] {
      ASSERT_EQ(::mkfifo(spare.c_str(), 0600), 0);
      ASSERT_EQ(::rename(spare.c_str(), card.c_str()), 0);
      // Opening a FIFO for reading with O_NONBLOCK returns at once even with no writer, so the
      // hook itself never blocks.
      if (c.with_reader) reader = ::open(card.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    };
    // The write runs on its own thread so that a call blocked on the FIFO can be noticed from
    // here.
    auto call = std::async(std::launch::async, [&] { return perform_write(prepared, scope, fifo_instead); });
    // Only so that a call stuck on the FIFO cannot hang the test run: a reader then releases it.
    if (call.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      // Opening the FIFO for reading releases a writer that is blocked waiting for a reader.
      const int release = ::open(card.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
      ADD_FAILURE() << "the append waited for a reader of the FIFO";
      call.wait();
      ::close(release);
    }
    // In all three cases the FIFO is refused as not a regular file.
    EXPECT_EQ(call.get(), not_regular);
    if (reader >= 0) {
      char byte;
      // The end of the stream: the write came and went without a byte.
      EXPECT_EQ(::read(reader, &byte, 1), 0) << "a byte reached the FIFO";
      ::close(reader);
    }
  }
  // A FIFO as the folder part is refused just as plainly.
  ASSERT_EQ(::mkfifo((out + "/pipe").c_str(), 0600), 0);
  const std::string below = out + "/pipe/card.txt";
  WriteOptions append;
  append.append = true;
  EXPECT_EQ(perform_write(PreparedWrite{below, below, below, append, false, bytes_of("+")}, scope),
            "failed to open file at path: " + below + " with error: Not a directory (os error 20)");
}

// An append of 6 MB to a 3 MB file with room for 5 MB more: the system takes part of the bytes,
// then refuses the rest. The call fails, and the file is left byte for byte as it was.
class FailedAppendTest : public BridgeTest {
 public:
  static constexpr std::size_t kMiB = 1024 * 1024;
  std::string before;
  std::string card;

  PreparedWrite prepare(const std::string& folder) {
    scope.allow_directory(folder, false);
    card = folder + "/card.bin";
    before.resize(3 * kMiB);
    // The repeating 23-letter pattern makes any shifted or shortened copy compare unequal to
    // before.
    for (std::size_t i = 0; i < before.size(); ++i) before[i] = char('a' + i % 23);
    std::ofstream(card, std::ios::binary) << before;
    WriteOptions append;
    append.append = true;
    // The 6 MiB append goes onto the 3 MiB file, so 9 MiB would be needed in all.
    return PreparedWrite{card, card, card, append, false, std::vector<std::uint8_t>(6 * kMiB, 'z')};
  }
  std::string write_error(std::string_view reason) const {
    return "failed to write bytes to file at path: " + card + " with error: " + std::string(reason);
  }
};

TEST_F(FailedAppendTest, OnAFullDiskLeavesTheFileAsItWas) {
  const std::string small = dir / "small";
  std::filesystem::create_directories(small);
  // The test is skipped wherever the tmpfs cannot be mounted.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=8m") != 0)
    GTEST_SKIP() << "an 8 MB tmpfs cannot be mounted here (" << std::strerror(errno)
                 << "): mounting needs root or CAP_SYS_ADMIN";
  // The destructor detaches the mount on every way out of the test, failed assertions included.
  struct Unmount {
    std::string at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{small};
  const PreparedWrite prepared = prepare(small);
  EXPECT_EQ(perform_write(prepared, scope), write_error("No space left on device (os error 28)"));
  EXPECT_TRUE(read(card) == before) << "the file now holds " << read(card).size() << " bytes";
}

TEST_F(FailedAppendTest, PastTheFileSizeLimitLeavesTheFileAsItWas) {
  const std::string out = dir / "out";
  std::filesystem::create_directories(out);
  const PreparedWrite prepared = prepare(out);
  // The limit holds for a child process alone, which reports the call's answer through a pipe.
  int answer[2];
  ASSERT_EQ(::pipe(answer), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(answer[0]);
    std::signal(SIGXFSZ, SIG_IGN);  // past the limit a write then fails with EFBIG
    // The limit is 8 MiB, so the 3 MiB file can grow by 5 MiB before a write fails with EFBIG.
    const struct ::rlimit limit { 8 * kMiB, 8 * kMiB };
    const std::string got =
        ::setrlimit(RLIMIT_FSIZE, &limit) != 0 ? "no limit" : perform_write(prepared, scope).value_or("written");
    const bool sent = ::write(answer[1], got.data(), got.size()) == ssize_t(got.size());
    ::_exit(sent ? 0 : 1);
  }
  ::close(answer[1]);
  std::string got;
  char chunk[256];
  // The parent closed its write end first, so this loop reaches end of file once the child exits.
  for (ssize_t n; (n = ::read(answer[0], chunk, sizeof chunk)) > 0;) got.append(chunk, std::size_t(n));
  ::close(answer[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(got, write_error("File too large (os error 27)"));
  EXPECT_TRUE(read(card) == before) << "the file now holds " << read(card).size() << " bytes";
}

TEST_F(BridgeTest, ConcurrentWritesToOneFileLeaveOneWholeFile) {
  namespace fs = std::filesystem;
  scope.allow_directory(dir.path().string(), false);
  const std::string target = dir / "Card.png";
  std::vector<std::vector<std::uint8_t>> contents;
  // Each thread writes its own size, 256 KiB + i × 4099 bytes (262 144 up to 307 233), filled with
  // its own letter, so any mix of two writes can be detected.
  for (int i = 0; i < 12; ++i) contents.emplace_back(std::size_t(256 * 1024 + i * 4099), std::uint8_t('a' + i));
  std::vector<std::thread> writers;
  std::atomic<int> failures = 0;
  for (const auto& bytes : contents)
    writers.emplace_back([&, bytes] {
      PreparedWrite prepared{target, target, target, WriteOptions{}, false, bytes};
      if (perform_write(prepared, scope)) ++failures;
    });
  for (auto& writer : writers) writer.join();
  EXPECT_EQ(failures.load(), 0);
  const std::string written = read(target);
  ASSERT_FALSE(written.empty());
  const auto whole = std::find_if(contents.begin(), contents.end(), [&](const auto& bytes) {
    return written == std::string(bytes.begin(), bytes.end());
  });
  EXPECT_NE(whole, contents.end()) << "a mix of " << written.size() << " bytes";
  // Exactly one file remains, so no temporary file from any writer is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(BridgeTest, TheSaveDialogAsksBeforeReplacingTheFileReallyWritten) {
  // The typed name has no extension, while the file really written gets ".png" from the filter.
  // Only that file is checked for a replacement question.
  const std::string typed = dir / "Card", written = dir / "Card.png";
  const std::string options = Json{{"options", {{"filters", {{{"name", "PNG"}, {"extensions", {"png"}}}}}}}}.dump();
  struct Case {
    std::string name;
    bool there;
    std::string answer;
    Json expected;
  };
  const Case cases[] = {
      {"nothing there: no question", false, "", written},
      {"replacing confirmed", true, "Replace", written},
      {"replacing refused", true, "Cancel", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case uses a fresh scope and bridge, so a grant from an earlier case cannot count.
    FileScope fresh_scope;
    Bridge fresh{context, fresh_scope, native, key};
    std::filesystem::remove(written);
    if (c.there) std::ofstream(written) << "old";
    native.boxes.clear();
    native.saved = typed;
    native.box_answer = c.answer;
    std::vector<BridgeAnswer> got;
    fresh.handle(request(protocol::kDialogSave, options), [&](BridgeAnswer a) { got.push_back(std::move(a)); });
    ASSERT_EQ(got.size(), 1u);
    expect_ok(got[0], c.expected);
    ASSERT_EQ(native.boxes.size(), c.there ? 1u : 0u);
    if (c.there) {
      EXPECT_EQ(native.boxes[0].message, "A file named \u201cCard.png\u201d already exists in \u201c" +
                                             dir.path().string() + "\u201d. Do you want to replace it?");
      EXPECT_EQ(native.boxes[0].icon, MessageIcon::Warning);
    }
    // The written path is granted only when the dialog answers with it. A refused replacement
    // grants nothing.
    EXPECT_EQ(fresh_scope.is_allowed(written), !c.expected.is_null());
  }
}

TEST_F(BridgeTest, APickedNameThatIsNotUtf8IsRefusedWithAMessage) {
  // A lone 0xE9 byte is not valid UTF-8. The message shows it as U+FFFD.
  const std::string bad = dir / "caf\xE9";
  std::filesystem::create_directories(bad);
  native.picked = bad;
  const std::string text = "The folder \u201c" + (dir / "caf\uFFFD") +
                           "\u201d cannot be used because its name is not valid UTF-8 text. Rename it, or choose "
                           "another folder.";
  expect_error(call(request(protocol::kDialogOpen, R"({"options":{"directory":true,"multiple":false}})")), text);
  ASSERT_EQ(native.boxes.size(), 1u);
  EXPECT_EQ(native.boxes[0].message, text);
  EXPECT_EQ(native.boxes[0].icon, MessageIcon::Error);
  // A refused name is shown to the user in an error box and granted nowhere.
  EXPECT_TRUE(scope.lists().allowed.empty());

  native.saved = bad + "/Card";
  expect_error(call(request(protocol::kDialogSave, R"({"options":{}})")),
               "The file \u201c" + (dir / "caf\uFFFD/Card") +
                   "\u201d cannot be used because its name is not valid UTF-8 text. Choose another name.");
  EXPECT_TRUE(scope.lists().allowed.empty());
}

struct BodyCase {
  std::string name;
  std::size_t actual;
  std::optional<std::uint64_t> announced;
};

TEST(RequestBody, ReadIntoOneBufferWhateverSizeIsAnnounced) {
  const BodyCase cases[] = {
      {"size known", 300000, 300000},
      {"size unknown", 300000, std::nullopt},
      {"more than announced", 300000, 1000},
      {"less than announced", 1000, 300000},
      {"empty", 0, std::nullopt},
      {"empty, announced", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t given = 0;
    // The reader gives at most 70 000 bytes a call, with byte values (offset mod 251), until the
    // actual size is reached. The announced size may be wrong in either direction.
    auto read = [&](std::uint8_t* into, std::size_t size) {
      std::size_t n = std::min({size, c.actual - given, std::size_t(70000)});
      for (std::size_t i = 0; i < n; ++i) into[i] = std::uint8_t((given + i) % 251);
      given += n;
      return n;
    };
    auto body = read_request_body(read, c.announced);
    // Variant index 0 holds the bytes and index 1 holds an error text.
    ASSERT_EQ(body.index(), 0u);
    const auto& bytes = std::get<0>(body);
    ASSERT_EQ(bytes.size(), c.actual);
    // Every 997th byte is sampled to check the order in which the chunks were joined.
    for (std::size_t i = 0; i < bytes.size(); i += 997) EXPECT_EQ(bytes[i], std::uint8_t(i % 251));
  }
}

TEST(RequestBody, FailuresBecomeErrorTextsNotCrashes) {
  // An exception from the reader comes back as an error text that includes its message.
  auto never = [](std::uint8_t*, std::size_t) -> std::size_t { throw std::runtime_error("the stream broke"); };
  auto empty = [](std::uint8_t*, std::size_t) -> std::size_t { return 0; };
  EXPECT_EQ(std::get<1>(read_request_body(never, std::nullopt)), "reading the request body failed: the stream broke");
  // Sizes announced as 2^62 or as the largest 64-bit value are refused before anything is read.
  // The empty reader would give no bytes anyway.
  EXPECT_EQ(std::get<1>(read_request_body(empty, std::uint64_t(1) << 62)),
            "the request body is too large to be held in memory");
  EXPECT_EQ(std::get<1>(read_request_body(empty, std::numeric_limits<std::uint64_t>::max())),
            "the request body is too large to be held in memory");
}

TEST(RequestBody, MemoryRunningOutIsAnErrorText) {
  // Room for 300 kB: a 200 kB body fits; of a 1 MB body of unknown size the reader has taken part
  // when memory ends, and one announced as 1 MB is refused before a byte is read.
  struct Case {
    const char* name;
    std::size_t actual;
    std::optional<std::uint64_t> announced;
    bool fits;
  };
  const Case cases[] = {
      {"fits", 200 * 1024, std::nullopt, true},
      {"runs out partway", 1 << 20, std::nullopt, false},
      {"announced too large", 1 << 20, std::uint64_t(1) << 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::size_t given = 0;
    auto read = [&](std::uint8_t* into, std::size_t size) {
      std::size_t n = std::min(size, c.actual - given);
      std::fill_n(into, n, std::uint8_t(7));
      given += n;
      return n;
    };
    // The third argument limits the memory to 300 kB.
    auto body = read_request_body(read, c.announced, 300 * 1024);
    if (c.fits) {
      ASSERT_EQ(body.index(), 0u);
      EXPECT_EQ(std::get<0>(body).size(), c.actual);
    } else {
      ASSERT_EQ(body.index(), 1u);
      EXPECT_EQ(std::get<1>(body), "the request body is too large to be held in memory");
    }
  }
}

TEST_F(BridgeTest, ABodyThatCouldNotBeReadIsAnsweredAsAnError) {
  auto r = request(protocol::kPathJoin, R"({"paths":["a"]})");
  r.body_error = "the request body is too large to be held in memory";
  // A body that failed to read is answered with its error text, but only after the key check:
  // without a key the answer is 403.
  expect_error(call(r), "the request body is too large to be held in memory");
  r.headers.erase("Quorvel-Bridge-Key");
  EXPECT_EQ(call(r).status, 403);
}

}  // namespace
}  // namespace quorvel
