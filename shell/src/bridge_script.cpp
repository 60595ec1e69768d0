/*
 * Builds the two start-up scripts as text, each from a fixed JavaScript template whose @NAME@
 * tokens are replaced by quoted string literals of the protocol names and, for the bridge script,
 * this run's key. The bridge template keeps its own references to fetch, Headers and the Object
 * functions, then defines a read-only flag and a frozen object holding invoke on window. The
 * dialog template looks that object up and routes alert and confirm through it, so it must run
 * after the bridge script.
 */
#include "bridge_script.h"

#include <nlohmann/json.hpp>

#include "ascii.h"
#include "bridge_protocol.h"

namespace quorvel {
namespace {

std::string js_string(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// The search resumes after the inserted value, so a value that contains the token is never
// rescanned: replacing "@K@" in "a@K@b" by "x@K@" gives "ax@K@b" and stops.
void replace_all(std::string& text, std::string_view token, std::string_view value) {
  for (std::size_t at = 0; (at = text.find(token, at)) != std::string::npos; at += value.size())
    text.replace(at, token.size(), value);
}

// The key never reaches an object whose prototype the page controls: every object that holds it,
// or that the engine reads while it is held (the fetch options, the headers, the property
// descriptors), is made without a prototype, and its members are defined rather than assigned, so
// no setter or getter the page put on Object.prototype ever runs with the key in reach. The
// functions used while the key is handled are taken before any page script runs.
constexpr std::string_view kBridgeScript = R"JS((function () {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, @FLAG@)) return;
  var key = @KEY@;
  var base = @BASE@;
  var send = window.fetch.bind(window);
  var HeadersType = window.Headers;
  var create = Object.create;
  var define = Object.defineProperty;
  var freeze = Object.freeze;
  var bare = function () { return create(null); };
  // Defines an ordinary data member through a descriptor that has no prototype either.
  var put = function (target, name, value) {
    var descriptor = bare();
    descriptor.value = value;
    descriptor.writable = true;
    descriptor.enumerable = true;
    descriptor.configurable = true;
    define(target, name, descriptor);
    return target;
  };
  var isBytes = function (value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  };
  var replacer = function (_name, value) {
    if (value instanceof Map) return Object.fromEntries(value.entries());
    if (value instanceof ArrayBuffer) return Array.from(new Uint8Array(value));
    if (ArrayBuffer.isView(value) && !(value instanceof DataView)) {
      return Array.from(new Uint8Array(value.buffer, value.byteOffset, value.byteLength));
    }
    return value;
  };
  var invoke = function (command, payload, headers) {
    var bytes = isBytes(payload);
    var sent = bare();
    var given = headers || {};
    var pairs = given instanceof HeadersType || Array.isArray(given) ? Array.from(given) : Object.entries(given);
    pairs.forEach(function (pair) {
      var name = String(pair[0]);
      var lower = name.toLowerCase();
      if (lower !== 'content-type' && lower !== @KEY_HEADER_LOWER@) put(sent, name, String(pair[1]));
    });
    var body = bytes ? payload : JSON.stringify(payload === undefined ? {} : payload, replacer);
    var address = base + encodeURIComponent(String(command));
    // From here until fetch has read its options, no page code runs.
    put(sent, 'Content-Type', bytes ? @BYTES_TYPE@ : @JSON_TYPE@);
    put(sent, @KEY_HEADER@, key);
    var init = bare();
    put(init, 'method', 'POST');
    put(init, 'body', body);
    put(init, 'headers', sent);
    return send(address, init)
      .then(function (response) {
        return response.text().then(function (text) {
          var value;
          try { value = text.length ? JSON.parse(text) : null; } catch (_e) { value = text; }
          if (response.ok) return value;
          throw value;
        });
      });
  };
  var locked = function (value) {
    var descriptor = bare();
    descriptor.value = value;
    descriptor.writable = false;
    descriptor.configurable = false;
    descriptor.enumerable = false;
    return descriptor;
  };
  define(window, @FLAG@, locked(true));
  define(window, @BRIDGE@, locked(freeze({ invoke: invoke })));
})();
)JS";

// alert returns at once and discards any failure; confirm returns a promise that is true only for
// the answer "Ok" and false on any error, and nothing is replaced when the bridge object is
// absent.
constexpr std::string_view kDialogScript = R"JS((function () {
  'use strict';
  var bridge = window[@BRIDGE@];
  if (!bridge) return;
  var text = function (value) { return value === undefined ? '' : String(value); };
  window.alert = function (message) {
    bridge.invoke(@MESSAGE@, { message: text(message) }).catch(function () {});
  };
  window.confirm = function (message) {
    return bridge.invoke(@MESSAGE@, { message: text(message), buttons: 'OkCancel' })
      .then(function (answer) { return answer === 'Ok'; }, function () { return false; });
  };
})();
)JS";

}  // namespace

std::string bridge_startup_script(std::string_view key) {
  std::string script(kBridgeScript);
  replace_all(script, "@FLAG@", js_string(protocol::kDesktopFlag));
  replace_all(script, "@BRIDGE@", js_string(protocol::kBridgeObject));
  // invoke compares each caller header's lower-cased name with this text, so a key header the page
  // passes, in any case, is dropped before the real one is put.
  replace_all(script, "@KEY_HEADER_LOWER@", js_string(ascii_lower(protocol::kKeyHeader)));
  replace_all(script, "@KEY_HEADER@", js_string(protocol::kKeyHeader));
  replace_all(script, "@BYTES_TYPE@", js_string(protocol::kBytesContentType));
  replace_all(script, "@JSON_TYPE@", js_string(protocol::kJsonContentType));
  replace_all(script, "@BASE@", js_string(std::string(protocol::kBridgeOrigin) + "/"));
  // The key goes in last, so no later replacement searches its text for tokens.
  replace_all(script, "@KEY@", js_string(key));
  return script;
}

std::string dialog_startup_script() {
  std::string script(kDialogScript);
  replace_all(script, "@BRIDGE@", js_string(protocol::kBridgeObject));
  replace_all(script, "@MESSAGE@", js_string(protocol::kDialogMessage));
  return script;
}

}  // namespace quorvel
