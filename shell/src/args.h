// Reading a command's arguments from its JSON payload, with errors that name the argument, the
// command and the reason.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_mapping.h"

namespace quorvel {

// "a string", "a number", "an object", ...
std::string describe_json(const nlohmann::json& value);

class ArgReader {
 public:
  // Reads the members of `object` for `command`. When `argument` is given, the object is that
  // argument's value and errors name it; otherwise its members are the arguments themselves.
  // Throws ArgumentError when `object` is not an object.
  ArgReader(const nlohmann::json& object, std::string_view command, std::string_view argument = {});

  // nullptr when absent or null.
  const nlohmann::json* get(std::string_view name) const;

  std::string required_string(std::string_view name) const;
  std::optional<std::string> optional_string(std::string_view name) const;
  std::optional<bool> optional_bool(std::string_view name) const;
  std::int64_t required_integer(std::string_view name) const;
  std::optional<std::int64_t> optional_integer(std::string_view name) const;
  std::vector<std::string> required_strings(std::string_view name) const;
  const nlohmann::json& required_object(std::string_view name) const;

  [[noreturn]] void fail(std::string_view name, std::string_view reason) const;
  const std::string& command() const { return command_; }

 private:
  const nlohmann::json& object_;
  std::string command_;
  std::string argument_;
};

}  // namespace quorvel
