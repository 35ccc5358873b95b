#include "commands/server_catalogue.hpp"

#include <string>

namespace commands {

namespace {
constexpr const char* kPlanned =
    "Dedicated in-country infrastructure evaluation underway. Gateway not deployed.";
constexpr std::uint32_t kUnknownLatencyMs = 999;
}  // namespace

std::vector<VpnServer> get_available_servers() {
  return {
      {.id = "f0000000-0000-0000-0000-000000000003",
       .country_code = "SG",
       .country_name = "Singapore",
       .city = "Singapore",
       .region = "Asia Pacific",
       .status = "NOT_AVAILABLE",
       .latency_ms = kUnknownLatencyMs,
       .note = std::string(kNotConfigured)},
      {.id = "f0000000-0000-0000-0000-000000000002",
       .country_code = "DE",
       .country_name = "Germany",
       .city = "Frankfurt",
       .region = "Europe",
       .status = "NOT_AVAILABLE",
       .latency_ms = kUnknownLatencyMs,
       .note = std::string(kNotConfigured)},
      {.id = "f0000000-0000-0000-0000-000000000004",
       .country_code = "US",
       .country_name = "United States",
       .city = "New York",
       .region = "North America",
       .status = "NOT_AVAILABLE",
       .latency_ms = kUnknownLatencyMs,
       .note = std::string(kNotConfigured)},
      {.id = "f0000000-0000-0000-0000-000000000001",
       .country_code = "SO",
       .country_name = "Somalia",
       .city = "Mogadishu",
       .region = "Africa",
       .status = "PLANNED",
       .latency_ms = kUnknownLatencyMs,
       .note = kPlanned},
  };
}

}  // namespace commands
