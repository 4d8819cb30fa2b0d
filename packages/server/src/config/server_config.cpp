/*
 * Turns environment variables into a ServerConfig, stopping at the first bad value with an error
 * that names the variable. Values come in through read, which trims them and treats blank ones as
 * unset, and then pass a parser for their kind: integer, flag, path or list of origins. What is
 * not set keeps the default from the struct or gets one worked out here from the executable's
 * folder or the user's home. The rule that ties open access to a loopback host needs both
 * settings, so it runs after they are read.
 */
#include "config/server_config.hpp"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/text.hpp"

namespace korvane::server {
namespace {

// A variable that is empty or holds just blanks counts as unset, so PORT=" " gives the default
// port and not an error.
std::optional<std::string> read(const EnvironmentLookup& environment, const std::string& name) {
  auto value = environment(name);
  if (!value) return std::nullopt;
  auto trimmed = trim(*value);
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

// Puts the name first and quotes the value: "PORT must be an integer from 0 to 65535, got '80a'".
Status bad_value(const std::string& name, const std::string& value, const std::string& rule) {
  return Status::invalid(name + " must be " + rule + ", got '" + value + "'");
}

Result<long> parse_integer(const std::string& name, const std::string& value, long min, long max) {
  long number = 0;
  const auto* end = value.data() + value.size();
  const auto [ptr, error] = std::from_chars(value.data(), end, number);
  // from_chars stops at the first character that does not fit, so "80a" reads 80 but leaves ptr
  // short of the end. A number too big for long sets error, and a leading plus sign is refused as
  // well.
  if (error != std::errc() || ptr != end || number < min || number > max) {
    return fail(bad_value(name, value,
                          "an integer from " + std::to_string(min) + " to " + std::to_string(max)));
  }
  return number;
}

// Upper and lower case are alike. An unknown word is an error instead of counting as off, so a
// typing mistake does not silently pick a setting.
Result<bool> parse_flag(const std::string& name, const std::string& value) {
  const auto text = to_lower(value);
  if (text == "1" || text == "true" || text == "yes" || text == "on") return true;
  if (text == "0" || text == "false" || text == "no" || text == "off") return false;
  return fail(bad_value(name, value, "one of 1, true, yes, on, 0, false, no, off"));
}

std::filesystem::path default_data_dir(const EnvironmentLookup& environment) {
  if (auto xdg = read(environment, "XDG_DATA_HOME")) {
    return std::filesystem::path(*xdg) / "korvane";
  }
  // With no HOME either, the folder is relative to the working directory; load_server_config makes
  // it absolute.
  const auto home = read(environment, "HOME").value_or(".");
  return std::filesystem::path(home) / ".local" / "share" / "korvane";
}

// A path whose kind is checked when something already stands there. A missing runner or
// scraper folder only disables automation, which reports it per run; the server still starts.
Result<std::filesystem::path> path_of_kind(const std::string& name, const std::string& value,
                                           bool directory) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(value, error);
  if (error) return fail(bad_value(name, value, "a path"));
  const auto status = std::filesystem::status(path, error);
  // A path where nothing stands passes, and "file" here means whatever is not a folder.
  if (std::filesystem::exists(status) && std::filesystem::is_directory(status) != directory) {
    return fail(bad_value(name, value, directory ? "a folder" : "a file"));
  }
  return path;
}

Result<std::vector<std::string>> parse_origins(const std::string& value) {
  std::vector<std::string> origins;
  std::size_t start = 0;
  // The bound includes size() so that a trailing comma gives one last empty piece, which is
  // skipped; substr accepts a start equal to the size but throws beyond it. A value of just commas
  // yields an empty list.
  while (start <= value.size()) {
    const auto comma = value.find(',', start);
    const auto piece =
        trim(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    if (!piece.empty()) {
      auto origin = normalize_origin(piece);
      if (!origin) {
        return fail(bad_value("CORS_ORIGINS", piece, "a list of origins like http://host:port"));
      }
      if (std::ranges::find(origins, *origin) == origins.end()) origins.push_back(*origin);
    }
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return origins;
}

// 127.0.0.0/8, ::1 (and IPv4 loopback written as an IPv6 address), or the name localhost.
bool is_loopback(const std::string& host) {
  if (to_lower(host) == "localhost") return true;
  in_addr v4{};
  if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (::inet_pton(AF_INET6, host.c_str(), &v6) != 1) return false;
  if (IN6_IS_ADDR_LOOPBACK(&v6)) return true;
  return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

}  // namespace

std::optional<std::string> normalize_origin(std::string_view text) {
  const auto separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  std::string scheme = to_lower(std::string(text.substr(0, separator)));
  // Taken as unsigned char because isalnum is undefined for negative values, which a plain char
  // may hold.
  if (!std::ranges::all_of(scheme, [](unsigned char c) {
        return std::isalnum(c) || c == '+' || c == '-' || c == '.';
      })) {
    return std::nullopt;
  }
  std::string authority = to_lower(std::string(text.substr(separator + 3)));
  if (!authority.empty() && authority.back() == '/') authority.pop_back();
  if (authority.empty() || authority.find_first_of("/?#@ \t") != std::string::npos) {
    return std::nullopt;
  }
  return scheme + "://" + authority;
}

Result<ServerConfig> load_server_config(const EnvironmentLookup& environment,
                                        const std::filesystem::path& executable_dir) {
  ServerConfig config;
  if (auto host = read(environment, "HOST")) {
    // An address, not a name: binding must not wait on name resolution.
    in6_addr address{};
    // Just the return values matter; the IPv6 buffer is big enough for either family.
    const bool literal = ::inet_pton(AF_INET, host->c_str(), &address) == 1 ||
                         ::inet_pton(AF_INET6, host->c_str(), &address) == 1;
    if (!literal && to_lower(*host) != "localhost") {
      return fail(bad_value("HOST", *host, "an IP address or localhost"));
    }
    config.host = *host;
  }
  if (auto port = read(environment, "PORT")) {
    auto number = parse_integer("PORT", *port, 0, 65535);
    if (!number) return fail(number.error());
    // The range check above makes the cast lossless.
    config.port = static_cast<std::uint16_t>(*number);
  }
  if (auto node_env = read(environment, "NODE_ENV")) config.node_env = *node_env;

  auto origins = parse_origins(read(environment, "CORS_ORIGINS").value_or(default_cors_origins));
  if (!origins) return fail(origins.error());
  config.cors_origins = std::move(*origins);

  if (auto disabled = read(environment, "KOR_DISABLE_AUTH")) {
    auto flag = parse_flag("KOR_DISABLE_AUTH", *disabled);
    if (!flag) return fail(flag.error());
    config.auth_disabled = *flag;
  }
  // Uses the final host, so an unset HOST passes with the default 127.0.0.1.
  if (config.auth_disabled && !is_loopback(config.host)) {
    return fail(bad_value("HOST", config.host,
                          "a loopback address (127.0.0.1, ::1 or localhost) while "
                          "KOR_DISABLE_AUTH is on"));
  }
  config.setup_token = read(environment, "KOR_AUTH_SETUP_TOKEN");
  // Measured after read has trimmed the value, so blanks around the token do not count: 31
  // characters fail, 32 pass. The message leaves the token out, unlike those from bad_value.
  if (config.setup_token && config.setup_token->size() < min_setup_token_length) {
    return fail(Status::invalid("KOR_AUTH_SETUP_TOKEN must be at least " +
                                std::to_string(min_setup_token_length) + " characters long"));
  }

  if (auto runner = read(environment, "KOR_SCRIPT_RUNNER_PATH")) {
    auto path = path_of_kind("KOR_SCRIPT_RUNNER_PATH", *runner, false);
    if (!path) return fail(path.error());
    config.runner_path = *path;
  } else {
    // The default is not checked for existence, just as a configured path may be missing.
    config.runner_path = executable_dir / "korvane-runner";
  }
  if (auto entrypoint = read(environment, "KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH")) {
    auto path = path_of_kind("KOR_SCRIPT_RUNNER_ENTRYPOINT_PATH", *entrypoint, false);
    if (!path) return fail(path.error());
    config.runner_entrypoint = *path;
  }
  if (auto scrapers = read(environment, "KOR_SCRAPER_DIR")) {
    auto path = path_of_kind("KOR_SCRAPER_DIR", *scrapers, true);
    if (!path) return fail(path.error());
    // Unlike a configured folder, the default is taken only if it exists; otherwise scraper_dir
    // stays empty. The error code keeps is_directory from throwing.
    config.scraper_dir = *path;
  } else if (std::error_code missing; std::filesystem::is_directory(executable_dir / "scrapers",
                                                                    missing)) {
    config.scraper_dir = executable_dir / "scrapers";  // the build and the package keep them here
  }
  if (auto browser = read(environment, "KOR_BROWSER_PATH")) {
    auto path = path_of_kind("KOR_BROWSER_PATH", *browser, false);
    if (!path) return fail(path.error());
    config.browser_path = *path;
  }
  if (auto ca = read(environment, "KOR_SMTP_CA_FILE")) {
    auto path = path_of_kind("KOR_SMTP_CA_FILE", *ca, false);
    if (!path) return fail(path.error());
    config.smtp_ca_file = *path;
  }

  const auto data_dir = read(environment, "KOR_DATA_DIR");
  // Not checked for its kind here; a relative path is resolved against the working directory
  // below.
  config.data_dir = data_dir ? std::filesystem::path(*data_dir) : default_data_dir(environment);
  std::error_code error;
  config.data_dir = std::filesystem::absolute(config.data_dir, error);

  if (auto timeout = read(environment, "KOR_PROVIDER_TIMEOUT_MS")) {
    // Accepts a tenth of a second up to two minutes.
    auto number = parse_integer("KOR_PROVIDER_TIMEOUT_MS", *timeout, 100, 120000);
    if (!number) return fail(number.error());
    config.provider_timeout_ms = static_cast<int>(*number);
  }
  return config;
}

}  // namespace korvane::server
