/*
 * Answers page calls on the bridge origin: handle deals with preflight, then checks the key, the
 * body, the address and the command grants in that order, and dispatch splits the command key into
 * service and command and runs it. Every path answers through one shared AnswerOnce, so the first
 * answer wins and later ones, including those from error handlers, do nothing. Commands that wait
 * on the platform, such as dialogs and background writes, answer from guarded callbacks that turn
 * exceptions into error answers. Picked folders and saved files are granted into the shared
 * FileScope before their path is returned.
 */
#include "bridge.h"

#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>

#include "answer_once.h"
#include "args.h"
#include "ascii.h"
#include "assets.h"
#include "bridge_protocol.h"
#include "fs_service.h"
#include "paths.h"
#include "safe_files.h"

namespace quorvel {
namespace {

using Json = nlohmann::json;

// Invalid UTF-8 inside strings is replaced instead of thrown, so dumping a path or a message
// cannot fail on its bytes.
std::string dump(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

std::vector<std::pair<std::string, std::string>> answer_headers() {
  return {{"Content-Type", std::string(protocol::kJsonContentType)},
          {"Access-Control-Allow-Origin", std::string(protocol::kPageOrigin)}};
}

bool same_key(std::string_view given, std::string_view expected) {
  // Every byte is compared with no early exit; an empty expected key refuses every caller.
  if (given.size() != expected.size() || expected.empty()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < given.size(); ++i) diff |= static_cast<unsigned char>(given[i] ^ expected[i]);
  return diff == 0;
}

// Services that are set up, by name. "tray" is granted but not set up; "persisted-scope" has no
// commands.
const std::set<std::string, std::less<>> kServices = {
    "app", "dialog", "event", "fs", "image", "menu", "path", "resources", "webview", "window", "__QUORVEL_CHANNEL__"};

}  // namespace

std::variant<std::vector<std::uint8_t>, std::string> read_request_body(const BodyRead& read,
                                                                       std::optional<std::uint64_t> size,
                                                                       std::size_t memory) {
  constexpr std::size_t kFirstChunk = 64 * 1024;
  try {
    std::vector<std::uint8_t> body;
    auto grow = [&](std::uint64_t bytes) {
      if (bytes > body.max_size() || bytes > memory) throw std::bad_alloc();
      body.resize(std::size_t(bytes));
    };
    // A known size is reserved exactly, otherwise reading starts with 64 KiB; a size above
    // `memory` fails with the too-large message before any read.
    grow(size ? *size : kFirstChunk);
    std::size_t filled = 0;
    for (;;) {
      if (filled == body.size()) {
        if (size) {
          // Known size reached: anything beyond it would be a surprise, so look once more.
          std::uint8_t probe;
          if (read(&probe, 1) == 0) break;
          if (body.size() >= memory) throw std::bad_alloc();
          body.push_back(probe);
          // Example: 10 bytes announced and 12 sent; after 10 the probe reads an 11th, the size is
          // forgotten and the buffer grows to max(22, 64 KiB) to take the rest.
          size.reset();
          filled = body.size();
        }
        // With no known size the buffer doubles, 64 KiB to 128 KiB and on, until `memory` stops it
        // with the too-large message.
        grow(std::max<std::uint64_t>(std::uint64_t(body.size()) * 2, kFirstChunk));
      }
      std::size_t got = read(body.data() + filled, body.size() - filled);
      if (got == 0) break;
      filled += got;
    }
    body.resize(filled);
    return body;
  } catch (const std::bad_alloc&) {
    return std::string("the request body is too large to be held in memory");
  } catch (const std::length_error&) {
    return std::string("the request body is too large to be held in memory");
  } catch (const std::exception& error) {
    return std::string("reading the request body failed: ") + error.what();
  }
}

// json_value must already be JSON text; it is sent as it is.
BridgeAnswer ok_answer(const std::string& json_value) {
  return BridgeAnswer{protocol::kStatusOk, json_value, answer_headers()};
}

BridgeAnswer error_answer(std::string_view text, int status) {
  // The text goes out as a JSON string, so quotes and control characters in it are escaped.
  return BridgeAnswer{status, dump(Json(std::string(text))), answer_headers()};
}

// One decoded call: the key from the address, its service and command once split, the lower-cased
// headers, the raw body and whether that body was declared JSON.
struct Bridge::Call {
  std::string key;
  std::string service;
  std::string command;
  std::map<std::string, std::string> headers;  // lower-case names
  bool json_body = true;
  std::vector<std::uint8_t> body;
  std::string window_label;

  // The payload as an object of arguments.
  Json arguments() const {
    if (!json_body)
      throw ArgumentError("invalid args for command `" + command +
                          "`: expected a JSON object of arguments, found raw bytes");
    // An empty body stands for no arguments; parsing does not throw, so a bad body becomes an
    // argument error. The result may be any JSON value, and ArgReader rejects a non-object later.
    if (body.empty()) return Json::object();
    auto doc = Json::parse(body.begin(), body.end(), nullptr, false);
    if (doc.is_discarded())
      throw ArgumentError("invalid args for command `" + command + "`: the payload is not valid JSON");
    return doc;
  }
};

Bridge::Bridge(const AppContext& context, FileScope& scope, NativeServices& native, std::string key)
    : context_(context), scope_(scope), native_(native), key_(std::move(key)) {}

void Bridge::handle(BridgeRequest request, Reply reply_fn) {
  // No fallback is given, so if every copy is dropped unanswered the request gets no answer.
  AnswerOnce<BridgeAnswer> reply(std::move(reply_fn));
  try {
    std::map<std::string, std::string> headers;
    // Names are lower-cased for lookup; of two names that differ only in case, the later one is
    // kept.
    for (auto& [name, value] : request.headers) headers[ascii_lower(name)] = std::move(value);

    // Preflight is answered before the key check, echoing the asked headers, or "*" when none were
    // named.
    if (ascii_lower(request.method) == "options") {
      BridgeAnswer answer{204,
                          "",
                          {{"Access-Control-Allow-Origin", std::string(protocol::kPageOrigin)},
                           {"Access-Control-Allow-Methods", "POST, OPTIONS"}}};
      auto asked = headers.find("access-control-request-headers");
      answer.headers.emplace_back("Access-Control-Allow-Headers", asked != headers.end() ? asked->second : "*");
      reply(std::move(answer));
      return;
    }

    auto given_key = headers.find(ascii_lower(protocol::kKeyHeader));
    // The key is checked before the body error, so a caller without the key learns nothing about
    // its body.
    if (given_key == headers.end() || !same_key(given_key->second, key_)) {
      reply(error_answer(protocol::kBadKeyText, protocol::kStatusBadKey));
      return;
    }

    if (request.body_error) {
      reply(error_answer(*request.body_error));
      return;
    }

    std::string prefix = std::string(protocol::kBridgeOrigin) + "/";
    std::string_view url = request.url;
    url = url.substr(0, url.find_first_of("?#"));
    if (!url.starts_with(prefix)) {
      reply(error_answer("invalid bridge address: " + std::string(url)));
      return;
    }
    Call call;
    call.key = percent_decode(url.substr(prefix.size()));

    std::string page = request.page_url;
    // The page address falls back to the Origin header when the platform gave none.
    if (page.empty()) {
      auto origin = headers.find("origin");
      if (origin != headers.end()) page = origin->second;
    }
    if (!check_command_access(context_.grants, call.key, request.window_label, request.webview_label,
                              CallOrigin::of_page(page))) {
      reply(error_answer(acl_refusal_text(call.key)));
      return;
    }

    auto type = headers.find("content-type");
    std::string content_type = type == headers.end() ? "" : ascii_lower(type->second);
    // Parameters after ';' are ignored, so a charset does not turn a JSON body into raw bytes.
    call.json_body = content_type.substr(0, content_type.find(';')) == protocol::kJsonContentType;
    call.body = std::move(request.body);
    call.headers = std::move(headers);
    call.window_label = request.window_label;
    // Reply(reply) copies the AnswerOnce and shares its state, so callbacks kept by dispatch still
    // answer at most once, and the catch below answers only if nothing has yet.
    dispatch(call, Reply(reply));
  } catch (const std::exception& error) {
    reply(error_answer(error.what()));
  } catch (...) {
    reply(error_answer("internal error"));
  }
}

void Bridge::dispatch(Call& call, const Reply& reply) {
  std::string_view key = call.key;
  if (!key.starts_with("plugin:")) {
    reply(error_answer("Command " + call.key + " not found"));
    return;
  }
  // Example: "plugin:fs|exists" gives service "fs" and command "exists"; anything after a second
  // bar is ignored, and a key with no bar leaves the command empty, which no branch accepts.
  key.remove_prefix(7);
  auto bar = key.find('|');
  call.service = std::string(key.substr(0, bar));
  if (bar != std::string_view::npos) {
    std::string_view rest = key.substr(bar + 1);
    call.command = std::string(rest.substr(0, rest.find('|')));
  }
  if (!kServices.contains(call.service)) {
    reply(error_answer("plugin " + call.service + " not found"));
    return;
  }
  const std::string& service = call.service;
  const std::string& command = call.command;
  auto not_found = [&] { reply(error_answer("Command " + command + " not found")); };
  KnownFolder known_folder = [this](int directory) { return native_.known_folder(directory); };

  // Guards a callback that runs later: nothing may escape into the platform's main loop.
  auto guarded = [reply](auto&& body) {
    try {
      body();
    } catch (const std::exception& error) {
      reply(error_answer(error.what()));
    } catch (...) {
      reply(error_answer("internal error"));
    }
  };

  if (service == "dialog") {
    if (command == "message") {
      MessageBoxRequest request = decode_message_box(call.arguments(), context_.package.name);
      request.window_label = call.window_label;
      // The box's answer string goes back as a JSON string.
      native_.message_box(
          request, [reply, guarded](std::string answer) { guarded([&] { reply(ok_answer(dump(Json(answer)))); }); });
    } else if (command == "open" || command == "save") {
      Json payload = call.arguments();
      ArgReader args(payload, command);
      const Json& options = args.required_object("options");
      // A picked path that is not UTF-8 text is refused, with a box saying so: it would reach the
      // page mangled, granted under a name no write could use.
      auto refuse_unusable = [this, reply](const std::string& path, bool folder) {
        MessageBoxRequest box = unusable_name_box(path, folder, context_.package.name);
        // The refusal is answered before the box is shown, so the page never waits on the box,
        // whose answer is ignored.
        reply(error_answer(box.message));
        native_.message_box(box, [](std::string) {});
      };
      if (command == "open") {
        FolderPickerRequest request = decode_folder_picker(options, folder_exists_on_disk);
        request.window_label = call.window_label;
        bool recursive = request.recursive;
        native_.pick_folder(request, [this, reply, guarded, recursive, refuse_unusable](
                                         std::optional<std::string> path, std::optional<std::string> error) {
          guarded([&] {
            // An error answers with its text, and no path answers null.
            if (error) return reply(error_answer(*error));
            if (!path) return reply(ok_answer("null"));
            if (!is_valid_utf8(*path)) return refuse_unusable(*path, true);
            // The grant is made before the path is answered, so the page can use the path as soon
            // as it receives it.
            scope_.allow_directory(*path, recursive);
            // Writes are checked on where they really land: a folder reached through a link is
            // granted at its real location as well.
            if (auto real = real_folder(*path); real && *real != *path) scope_.allow_directory(*real, recursive);
            reply(ok_answer(dump(Json(*path))));
          });
        });
      } else {
        SaveDialogRequest request = decode_save_dialog(options, folder_exists_on_disk);
        request.window_label = call.window_label;
        std::optional<std::string> extension = request.default_extension;
        std::string window = call.window_label;
        native_.save_file(request, [this, reply, guarded, refuse_unusable, extension, window](
                                       std::optional<std::string> chosen, std::optional<std::string> error) {
          guarded([&] {
            if (error) return reply(error_answer(*error));
            if (!chosen) return reply(ok_answer("null"));
            // The default extension is applied first; the UTF-8 check and the grant both use the
            // final path.
            std::string path = apply_default_extension(*chosen, extension);
            if (!is_valid_utf8(path)) return refuse_unusable(path, false);
            auto grant = [this, reply, path] {
              scope_.allow_file(path);
              if (auto real = real_file(path); real && *real != path) scope_.allow_file(*real);
              reply(ok_answer(dump(Json(path))));
            };
            // With no question to ask the grant happens at once; otherwise only kReplaceAnswer
            // grants, and any other answer returns null as though nothing was chosen.
            auto question = replace_question(*chosen, path, entry_exists_on_disk, context_.package.name);
            if (!question) return grant();
            question->window_label = window;
            native_.message_box(*question, [reply, guarded, grant](std::string answer) {
              guarded([&] {
                if (answer != kReplaceAnswer) return reply(ok_answer("null"));
                grant();
              });
            });
          });
        });
      }
    } else {
      not_found();
    }
  } else if (service == "fs") {
    if (command == "write_file" || command == "write_text_file") {
      auto prepared = prepare_write(call.headers, call.json_body, std::move(call.body), scope_, known_folder);
      if (prepared.index() == 1) return reply(error_answer(std::get<1>(prepared)));
      // The write, its outcome and the ticket are shared between the background task and the
      // completion callback, both of which outlive this call.
      auto write = std::make_shared<PreparedWrite>(std::get<0>(std::move(prepared)));
      auto result = std::make_shared<std::optional<std::string>>();
      // Counted from now, so that the process waits for it at exit even before it has started.
      auto ticket = std::make_shared<PendingWrites::Ticket>(pending_writes().begin());
      // The task stores an error text or nothing in result; the completion answers from it, with
      // null on success.
      native_.run_in_background(
          [this, write, result, ticket]() mutable {
            try {
              *result = perform_write(*write, scope_);
            } catch (const std::bad_alloc&) {
              *result = "not enough memory to write the file at path: " + write->path;
            } catch (const std::exception& error) {
              *result = std::string(error.what());
            }
            write->body = {};  // the bytes go as soon as they are written
            // Dropping the ticket ends the exit wait for this write.
            ticket.reset();
          },
          [reply, result, guarded] { guarded([&] { reply(*result ? error_answer(**result) : ok_answer("null")); }); });
    } else if (command == "exists") {
      Json payload = call.arguments();
      ArgReader args(payload, command);
      std::string path = args.required_string("path");
      std::optional<int> base_dir;
      if (args.get("options")) {
        ArgReader options(args.required_object("options"), command, "options");
        // baseDir is clamped to -1..1000 before the int conversion, so 5000 becomes 1000 and no
        // value overflows int.
        if (auto dir = options.optional_integer("baseDir")) base_dir = int(std::clamp<std::int64_t>(*dir, -1, 1000));
      }
      // Index 1 of the result is an error text, index 0 the existence flag.
      auto exists = scoped_exists(path, base_dir, scope_, known_folder);
      if (exists.index() == 1) return reply(error_answer(std::get<1>(exists)));
      reply(ok_answer(std::get<0>(exists) ? "true" : "false"));
    } else {
      not_found();
    }
  } else if (service == "path") {
    if (command == "join") {
      Json payload = call.arguments();
      ArgReader args(payload, command);
      reply(ok_answer(dump(Json(join_paths(args.required_strings("paths"))))));
    } else if (command == "resolve_directory") {
      Json payload = call.arguments();
      ArgReader args(payload, command);
      std::int64_t directory = args.required_integer("directory");
      std::optional<std::string> path = args.optional_string("path");
      std::optional<std::string> folder;
      // Only directories 1 to 999 are looked up; 0 answers "the folder for directory 0 was not
      // found".
      if (directory > 0 && directory < 1000) folder = native_.known_folder(int(directory));
      if (!folder)
        return reply(error_answer("the folder for directory " + std::to_string(directory) + " was not found"));
      // An absent or empty path answers the folder itself.
      if (path && !path->empty()) *folder = join_paths({*folder, *path});
      reply(ok_answer(dump(Json(*folder))));
    } else {
      not_found();
    }
  } else if (service == "app") {
    // The name comes from the package info; version and identifier come from the config.
    if (command == "name")
      reply(ok_answer(dump(Json(context_.package.name))));
    else if (command == "version")
      reply(ok_answer(dump(Json(context_.config.version))));
    else if (command == "identifier")
      reply(ok_answer(dump(Json(context_.config.identifier))));
    else
      not_found();
  } else if (service == "__QUORVEL_CHANNEL__" && command == "fetch") {
    // A channel fetch always answers with an error.
    reply(error_answer("channel data not found"));
  } else {
    not_found();
  }
}

}  // namespace quorvel
