/*
 * Validates the members of a command's JSON payload and turns every mismatch into an ArgumentError
 * whose text names the command, the argument and, for nested objects, the member. Each typed
 * getter goes through get, which treats null like absence, and then through fail, which never
 * returns, so a getter either yields a well-typed value or throws.
 */
#include "args.h"

namespace quorvel {

std::string describe_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "a boolean";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "a number";
    case nlohmann::json::value_t::string:
      return "a string";
    case nlohmann::json::value_t::array:
      return "an array";
    case nlohmann::json::value_t::object:
      return "an object";
    default:
      return "an unknown value";
  }
}

// The object is held by reference, so it must outlive the reader. A non-object at top level gets
// its own message; a nested argument such as options goes through fail with no member name, giving
// "invalid args `options` for command `exists`: expected an object, found a string".
ArgReader::ArgReader(const nlohmann::json& object, std::string_view command, std::string_view argument)
    : object_(object), command_(command), argument_(argument) {
  if (!object_.is_object()) {
    if (argument_.empty())
      throw ArgumentError("invalid args for command `" + command_ + "`: expected an object of arguments, found " +
                          describe_json(object_));
    fail({}, "expected an object, found " + describe_json(object_));
  }
}

// For name "baseDir" under argument "options" of command "exists" the text is "invalid args
// `options` for command `exists`: member `baseDir`: " plus the reason; at top level the member
// part is dropped and the name itself fills the first slot.
void ArgReader::fail(std::string_view name, std::string_view reason) const {
  std::string arg = argument_.empty() ? std::string(name) : argument_;
  std::string text = "invalid args `" + arg + "` for command `" + command_ + "`: ";
  if (!argument_.empty() && !name.empty()) text += "member `" + std::string(name) + "`: ";
  throw ArgumentError(text + std::string(reason));
}

const nlohmann::json* ArgReader::get(std::string_view name) const {
  auto it = object_.find(name);
  // A JSON null counts as absent, so a required getter reports a null member as a missing key.
  if (it == object_.end() || it->is_null()) return nullptr;
  return &*it;
}

std::string ArgReader::required_string(std::string_view name) const {
  auto value = optional_string(name);
  if (!value) fail(name, "missing required key " + std::string(name));
  return *value;
}

std::optional<std::string> ArgReader::optional_string(std::string_view name) const {
  const auto* value = get(name);
  if (!value) return std::nullopt;
  if (!value->is_string()) fail(name, "invalid type: " + describe_json(*value) + ", expected a string");
  return value->get<std::string>();
}

std::optional<bool> ArgReader::optional_bool(std::string_view name) const {
  const auto* value = get(name);
  if (!value) return std::nullopt;
  if (!value->is_boolean()) fail(name, "invalid type: " + describe_json(*value) + ", expected a boolean");
  return value->get<bool>();
}

std::int64_t ArgReader::required_integer(std::string_view name) const {
  auto value = optional_integer(name);
  if (!value) fail(name, "missing required key " + std::string(name));
  return *value;
}

std::optional<std::int64_t> ArgReader::optional_integer(std::string_view name) const {
  const auto* value = get(name);
  if (!value) return std::nullopt;
  // Integers stored signed, or unsigned up to INT64_MAX, pass; 2^63 stored unsigned is refused,
  // and so is 3.0, since a float is never an integer here.
  if (value->is_number_integer() && !(value->is_number_unsigned() && value->get<std::uint64_t>() > INT64_MAX))
    return value->get<std::int64_t>();
  fail(name, "invalid type: " + describe_json(*value) + ", expected an integer");
}

std::vector<std::string> ArgReader::required_strings(std::string_view name) const {
  const auto* value = get(name);
  if (!value) fail(name, "missing required key " + std::string(name));
  if (!value->is_array()) fail(name, "invalid type: " + describe_json(*value) + ", expected an array of strings");
  std::vector<std::string> out;
  for (const auto& item : *value) {
    // One non-string element fails the whole argument; an empty array yields an empty list.
    if (!item.is_string()) fail(name, "invalid type: " + describe_json(item) + " in the array, expected a string");
    out.push_back(item.get<std::string>());
  }
  return out;
}

const nlohmann::json& ArgReader::required_object(std::string_view name) const {
  const auto* value = get(name);
  if (!value) fail(name, "missing required key " + std::string(name));
  if (!value->is_object()) fail(name, "invalid type: " + describe_json(*value) + ", expected an object");
  return *value;
}

}  // namespace quorvel
