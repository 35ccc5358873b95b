#include "shell/dev_server_page.hpp"

namespace shell {

namespace {

// Shown at the app's own address, where the bridge is present: no script of its own.
constexpr std::string_view kDevServerDown = R"html(<!doctype html>
<html><head><meta charset="utf-8">
<title>Development server not running</title>
<style>
  body { font: 15px/1.5 system-ui, sans-serif; margin: 0; display: grid; place-items: center;
         height: 100vh; background: #10131a; color: #e8eaf0; }
  main { max-width: 34em; padding: 2em; }
  code { background: #232838; padding: .15em .4em; border-radius: 4px; }
</style></head>
<body><main>
  <h1>The development page server is not running</h1>
  <p>This debug build loads its page from <code>@SERVER@</code>. Start the server with
  <code>npm run dev</code> in <code>ui/</code>, or run <code>make dev</code> from the
  repository.</p>
  <p>This window retries every two seconds.</p>
</main></body></html>
)html";

}  // namespace

std::string dev_server_down_page(std::string_view server) {
  std::string page(kDevServerDown);
  constexpr std::string_view kMarker = "@SERVER@";
  page.replace(page.find(kMarker), kMarker.size(), server);
  return page;
}

}  // namespace shell
