#include "commands/wire_json.hpp"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>

namespace commands::wire {

namespace {

std::string_view wire_name(ConnectionState state) {
  switch (state) {
    case ConnectionState::disconnected:
      return "disconnected";
    case ConnectionState::connecting:
      return "connecting";
    case ConnectionState::connected:
      return "connected";
    case ConnectionState::disconnecting:
      return "disconnecting";
    case ConnectionState::error:
      return "error";
    case ConnectionState::unsupported:
      return "unsupported";
  }
  return "error";
}

// Appends members as `"key":value`, putting the separators in. Keys are our own literals and
// need no escaping.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  ObjectWriter(const ObjectWriter&) = delete;
  ObjectWriter& operator=(const ObjectWriter&) = delete;
  ~ObjectWriter() { out_ += '}'; }

  void text(std::string_view key, std::string_view value) {
    name(key);
    append_string(out_, value);
  }
  void optional_text(std::string_view key, const std::optional<std::string>& value) {
    name(key);
    if (value) {
      append_string(out_, *value);
    } else {
      out_ += "null";
    }
  }
  void number(std::string_view key, std::uint64_t value) {
    name(key);
    append_number(out_, value);
  }
  void boolean(std::string_view key, bool value) {
    name(key);
    out_ += value ? "true" : "false";
  }
  void stats(std::string_view key, const std::optional<ConnectionStatistics>& value);

  static void append_string(std::string& out, std::string_view text);
  static void append_number(std::string& out, std::uint64_t value);

 private:
  void name(std::string_view key) {
    if (!first_) out_ += ',';
    first_ = false;
    out_ += '"';
    out_ += key;
    out_ += "\":";
  }

  std::string& out_;
  bool first_ = true;
};

bool needs_escape(char c) {
  return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20;
}

// Whether none of the eight bytes at `at` needs an escape, judged at once: texts run to many MiB.
bool plain_block_at(std::string_view text, std::size_t at) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTopBits = 0x8080808080808080ULL;
  // A byte below n has its top bit set by the subtraction and clear before it (n <= 0x80).
  const auto any_below = [](std::uint64_t block, std::uint64_t n) {
    return ((block - kOnes * n) & ~block & kTopBits) != 0;
  };
  const auto any_equal = [&](std::uint64_t block, unsigned char c) {
    return any_below(block ^ (kOnes * c), 1);
  };
  std::uint64_t block = 0;
  if (at + sizeof block > text.size()) return false;
  std::memcpy(&block, text.data() + at, sizeof block);
  return !any_below(block, 0x20) && !any_equal(block, '"') && !any_equal(block, '\\');
}

void append_escape(std::string& out, char c) {
  static constexpr std::string_view kHex = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      auto byte = static_cast<unsigned char>(c);
      out += "\\u00";
      out += kHex[byte >> 4U];
      out += kHex[byte & 0x0FU];
    }
  }
}

// Copies runs of plain characters whole; only the few that JSON requires are escaped.
void ObjectWriter::append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t run_start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    while (plain_block_at(text, i)) i += sizeof(std::uint64_t);
    if (i >= text.size()) break;
    if (!needs_escape(text[i])) continue;
    out.append(text, run_start, i - run_start);
    append_escape(out, text[i]);
    run_start = i + 1;
  }
  out.append(text, run_start);
  out += '"';
}

void ObjectWriter::append_number(std::string& out, std::uint64_t value) {
  std::array<char, 20> digits{};
  auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
  out.append(digits.data(), end);
}

void write_statistics(std::string& out, const ConnectionStatistics& stats) {
  ObjectWriter object(out);
  object.number("bytesReceived", stats.bytes_received);
  object.number("bytesSent", stats.bytes_sent);
  object.number("durationSeconds", stats.duration_seconds);
  object.number("currentUploadSpeedBps", stats.current_upload_speed_bps);
  object.number("currentDownloadSpeedBps", stats.current_download_speed_bps);
}

void ObjectWriter::stats(std::string_view key, const std::optional<ConnectionStatistics>& value) {
  name(key);
  if (value) {
    write_statistics(out_, *value);
  } else {
    out_ += "null";
  }
}

void write_server(std::string& out, const VpnServer& server) {
  ObjectWriter object(out);
  object.text("id", server.id);
  object.optional_text("countryCode", server.country_code);
  object.text("countryName", server.country_name);
  object.text("city", server.city);
  object.text("region", server.region);
  object.text("status", server.status);
  object.boolean("isVerified", server.is_verified);
  object.boolean("isActive", server.is_active);
  object.number("latencyMs", server.latency_ms);
  object.number("currentLoad", server.current_load);
  object.optional_text("note", server.note);
}

// Enough for the fixed members of each record; texts may still grow it.
constexpr std::size_t kStatusReserve = 320;
constexpr std::size_t kServerReserve = 320;

// The status's texts as they stand, before escapes: reserved up front, a text of many MiB is not
// copied again each time the output doubles.
std::size_t texts_size(const ConnectionStatus& status) {
  std::size_t size = 0;
  for (const auto* text :
       {&status.server_id, &status.server_name, &status.server_city, &status.country_code,
        &status.tunnel_ip, &status.public_ip, &status.error_message}) {
    if (*text) size += (*text)->size();
  }
  return size;
}

}  // namespace

std::string to_json(const ConnectionStatus& status) {
  std::string out;
  out.reserve(kStatusReserve + texts_size(status));
  {
    ObjectWriter object(out);
    object.text("state", wire_name(status.state));
    object.optional_text("serverId", status.server_id);
    object.optional_text("serverName", status.server_name);
    object.optional_text("serverCity", status.server_city);
    object.optional_text("countryCode", status.country_code);
    object.optional_text("tunnelIp", status.tunnel_ip);
    object.optional_text("publicIp", status.public_ip);
    object.stats("stats", status.stats);
    object.optional_text("errorMessage", status.error_message);
    object.boolean("isRealTunnelActive", status.is_real_tunnel_active);
  }
  return out;
}

std::string to_json(const ConnectionStatistics& stats) {
  std::string out;
  out.reserve(kStatusReserve / 2);
  write_statistics(out, stats);
  return out;
}

std::string to_json(const std::vector<VpnServer>& servers) {
  std::string out;
  out.reserve(2 + servers.size() * kServerReserve);
  out += '[';
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (i != 0) out += ',';
    write_server(out, servers[i]);
  }
  out += ']';
  return out;
}

std::string to_json(const SystemDiagnostics& diagnostics) {
  std::string out;
  out.reserve(kServerReserve);
  {
    ObjectWriter object(out);
    object.text("os", diagnostics.os);
    object.text("arch", diagnostics.arch);
    object.text("wireguard_driver", diagnostics.wireguard_driver);
    object.text("app_version", diagnostics.app_version);
    object.text("network_extension_status", diagnostics.network_extension_status);
  }
  return out;
}

std::string to_json(bool value) {
  return value ? "true" : "false";
}

std::string to_json(const std::optional<std::string>& text) {
  if (!text) return "null";
  std::string out;
  out.reserve(text->size() + 2);
  ObjectWriter::append_string(out, *text);
  return out;
}

}  // namespace commands::wire
