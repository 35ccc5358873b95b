#include "shell/arguments.hpp"

#include "shell/text.hpp"

namespace shell {

namespace {

// How a value of the wrong type is described in the error.
std::string describe(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "integer `" + value.dump() + "`";
    case Json::value_t::number_float:
      return "floating point `" + value.dump() + "`";
    case Json::value_t::string:
      return "string " + text::lossy_dump(value);
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    case Json::value_t::binary:
    case Json::value_t::discarded:
      break;
  }
  return "value";
}

std::string wrong_type(const Json& value, std::string_view expected) {
  return "invalid type: " + describe(value) + ", expected " + std::string(expected);
}

}  // namespace

std::string Arguments::invalid(std::string_view key, std::string_view reason) const {
  return "invalid args `" + std::string(key) + "` for command `" + call_.command +
         "`: " + std::string(reason);
}

std::expected<const Json*, std::string> Arguments::member(std::string_view key,
                                                          bool required) const {
  const auto* json = std::get_if<Json>(&call_.payload);
  if (json == nullptr) {
    return std::unexpected(invalid(key, "command " + call_.command + " expected a value for key " +
                                            std::string(key) +
                                            " but the IPC call used a bytes payload"));
  }
  const Json* found = nullptr;
  if (json->is_object()) {
    if (const auto entry = json->find(key);
        entry != json->end() && !(entry->is_null() && null_ == NullMember::absent)) {
      found = &*entry;
    }
  }
  if (found == nullptr && required) {
    return std::unexpected(
        invalid(key, "command " + call_.command + " missing required key " + std::string(key)));
  }
  return found;
}

std::expected<std::string, std::string> Arguments::text(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_string()) return std::unexpected(invalid(key, wrong_type(**found, "a string")));
  return (*found)->get<std::string>();
}

std::expected<std::uint64_t, std::string> Arguments::id(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  const Json& value = **found;
  if (!value.is_number_integer() ||
      (!value.is_number_unsigned() && value.get<std::int64_t>() < 0)) {
    return std::unexpected(invalid(key, wrong_type(**found, "a non-negative integer")));
  }
  return (*found)->get<std::uint64_t>();
}

std::expected<double, std::string> Arguments::number(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_number()) return std::unexpected(invalid(key, wrong_type(**found, "a number")));
  return (*found)->get<double>();
}

std::expected<std::vector<std::string>, std::string> Arguments::texts(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_array()) {
    return std::unexpected(invalid(key, wrong_type(**found, "a sequence of strings")));
  }
  std::vector<std::string> out;
  out.reserve((*found)->size());
  for (const auto& entry : **found) {
    if (!entry.is_string()) return std::unexpected(invalid(key, wrong_type(entry, "a string")));
    out.push_back(entry.get<std::string>());
  }
  return out;
}

std::expected<std::optional<std::string>, std::string> Arguments::optional_text(
    std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(std::move(found.error()));
  if (*found == nullptr) return std::optional<std::string>();
  if (!(*found)->is_string()) return std::unexpected(invalid(key, wrong_type(**found, "a string")));
  return std::optional<std::string>((*found)->get<std::string>());
}

std::expected<bool, std::string> Arguments::flag(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_boolean())
    return std::unexpected(invalid(key, wrong_type(**found, "a boolean")));
  return (*found)->get<bool>();
}

std::expected<std::optional<bool>, std::string> Arguments::optional_flag(
    std::string_view key) const {
  if (auto found = member(key, false); !found || *found == nullptr) {
    if (!found) return std::unexpected(std::move(found.error()));
    return std::optional<bool>();
  }
  auto value = flag(key);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<bool>(*value);
}

std::expected<std::optional<std::uint64_t>, std::string> Arguments::optional_id(
    std::string_view key) const {
  if (auto found = member(key, false); !found || *found == nullptr) {
    if (!found) return std::unexpected(std::move(found.error()));
    return std::optional<std::uint64_t>();
  }
  auto value = id(key);
  if (!value) return std::unexpected(std::move(value.error()));
  return std::optional<std::uint64_t>(*value);
}

std::expected<Bytes, std::string> Arguments::bytes(std::string_view key) const {
  auto found = member(key, true);
  if (!found) return std::unexpected(std::move(found.error()));
  if (!(*found)->is_array()) {
    return std::unexpected(invalid(key, wrong_type(**found, "a sequence of bytes")));
  }
  Bytes out;
  out.reserve((*found)->size());
  for (const auto& entry : **found) {
    if (!entry.is_number_integer() || entry.get<std::int64_t>() < 0 ||
        entry.get<std::int64_t>() > 255) {
      return std::unexpected(invalid(key, wrong_type(entry, "an integer from 0 to 255")));
    }
    out.push_back(entry.get<std::uint8_t>());
  }
  return out;
}

std::expected<Json, std::string> Arguments::value(std::string_view key) const {
  auto found = member(key, false);
  if (!found) return std::unexpected(std::move(found.error()));
  return *found == nullptr ? Json(nullptr) : **found;
}

}  // namespace shell
