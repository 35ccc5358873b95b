#include "shell/origin.hpp"

#include <gtest/gtest.h>

namespace shell {
namespace {

TEST(Origin, IsSchemeHostAndPortWithDefaultsLeftOut) {
  struct Case {
    std::string_view url;
    std::string_view origin;
  };
  const Case cases[] = {
      {"http://localhost:1420/index.html", "http://localhost:1420"},
      {"HTTP://LocalHost:1420/x?y#z", "http://localhost:1420"},
      {"http://localhost:80/", "http://localhost"},
      {"https://example.com:443", "https://example.com"},
      {"http://user:pw@localhost:1420/", "http://localhost:1420"},
      {"http://localhost:1420@evil.example/", "http://evil.example"},
      {"app://localhost/index.html", "app://localhost"},
      {"http://[::1]:1420/", "http://[::1]:1420"},
      {"http://localhost:14x0/", ""},
      {"about:blank", ""},
      {"data:text/html,hi", ""},
      {"file:///etc/passwd", ""},
      {"", ""},
      {"1http://localhost/", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(origin_of(c.url), c.origin) << c.url;
}

TEST(Origin, OfThePageSource) {
  EXPECT_EQ(app_origin(DevServer{.url = "http://localhost:1420"}), "http://localhost:1420");
  EXPECT_EQ(page_url(DevServer{.url = "http://localhost:1420"}, "index.html"),
            "http://localhost:1420/index.html");
  EXPECT_EQ(page_url(PageFolder{.folder = "dist"}, "index.html"), "app://localhost/index.html");
}

}  // namespace
}  // namespace shell
