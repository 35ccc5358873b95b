#include "bridge.hpp"

#include <charconv>
#include <vector>

#include "shell/answer_batch.hpp"
#include "shell/bridge_protocol.hpp"
#include "shell/origin.hpp"
#include "shell/page_global.hpp"
#include "shell/page_scripts.hpp"
#include "shell/windows_text.hpp"
#include "shell_js/bridge.hpp"
#include "shell_js/print_refusal.hpp"
#include "shell_js/relay.hpp"

namespace shell::win32 {

namespace {

constexpr std::string_view kNotUtf8 = "the answer could not be sent: it is not valid UTF-8 text";

// A message to the page: its kind, then what it carries.
std::string to_page(char kind, std::string_view head, std::string_view body = {}) {
  std::string text(1, kind);
  text.reserve(1 + head.size() + body.size());
  text += head;
  text += body;
  return text;
}

bool is_message_number(std::string_view text) {
  std::uint64_t number = 0;
  const auto* end = text.data() + text.size();
  // NOLINTNEXTLINE(bugprone-suspicious-stringview-data-usage): from_chars stops at end
  const auto parsed = std::from_chars(text.data(), end, number);
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == end;
}

std::optional<Point> position_of(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  Point point;
  const auto x = text.substr(0, comma);
  const auto y = text.substr(comma + 1);
  if (std::from_chars(x.data(), x.data() + x.size(), point.x).ptr != x.data() + x.size() ||
      std::from_chars(y.data(), y.data() + y.size(), point.y).ptr != y.data() + y.size()) {
    return std::nullopt;
  }
  return point;
}

// The paths of the files handed along with a message; other objects name no path.
std::vector<std::string> file_paths(ICoreWebView2WebMessageReceivedEventArgs* args) {
  std::vector<std::string> paths;
  ComPtr<ICoreWebView2WebMessageReceivedEventArgs2> with_objects;
  ComPtr<ICoreWebView2ObjectCollectionView> objects;
  UINT32 count = 0;
  if (FAILED(args->QueryInterface(IID_ICoreWebView2WebMessageReceivedEventArgs2, &with_objects)) ||
      FAILED(with_objects->get_AdditionalObjects(&objects)) || !objects ||
      FAILED(objects->get_Count(&count))) {
    return paths;
  }
  for (UINT32 index = 0; index < count; ++index) {
    ComPtr<IUnknown> object;
    ComPtr<ICoreWebView2File> file;
    LPWSTR path = nullptr;
    if (FAILED(objects->GetValueAtIndex(index, &object)) ||
        FAILED(object->QueryInterface(IID_ICoreWebView2File, &file)) ||
        FAILED(file->get_Path(&path))) {
      continue;
    }
    if (auto text = take_text(path); !text.empty()) paths.push_back(std::move(text));
  }
  return paths;
}

}  // namespace

std::string Bridge::page_script(const Router& router, const AppConfig& config,
                                const GestureChannel& gestures, const DialogMarks& dialogs) {
  // The runtime runs document scripts in every frame and on every page the view shows; the
  // page's global and its transport exist only in the app's own top document.
  std::string script = page_global::bind(js::kBridge, config.page_global);
  script += page_global::bind(js::kRelay, config.page_global);
  script += gestures.script(config.page_global);
  script += dialogs.script();
  for (const auto& page_script : router.page_scripts()) script += page_script;
  return only_in_app_document(script, app_origin(config.page_source)) +
         std::string(js::kPrintRefusal);
}

Bridge::Bridge(Router& router, AppWindow& window, ICoreWebView2* view, std::string app_origin,
               GestureChannel gestures, const LoopTasks& tasks)
    : router_(router),
      window_(window),
      poster_(std::make_shared<Poster>(Poster{.view = view, .app_origin = std::move(app_origin)})),
      gestures_(std::move(gestures)),
      tasks_(tasks) {
  view->add_WebMessageReceived(
      callback<ICoreWebView2WebMessageReceivedEventHandler>(
          [this](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            return receive(args);
          })
          .Get(),
      &received_);
  // A new document replaces the page.
  view->add_ContentLoading(
      callback<ICoreWebView2ContentLoadingEventHandler>([this](
                                                            ICoreWebView2*,
                                                            ICoreWebView2ContentLoadingEventArgs*) {
        ++poster_->document;
        router_.forget_page(window_.label());
        return S_OK;
      }).Get(),
      &content_loading_);
  router_.events().attach(std::string(window_.label()),
                          [poster = std::weak_ptr<Poster>(poster_)](const std::string& message) {
                            if (auto live = poster.lock()) live->post(to_page('e', message));
                          });
}

Bridge::~Bridge() {
  router_.events().detach(window_.label());
  poster_->view->remove_WebMessageReceived(received_);
  poster_->view->remove_ContentLoading(content_loading_);
}

bool Bridge::Poster::post(std::string_view text, std::uint64_t to_document) const {
  const auto wide = to_utf16(text);
  if (!wide) return false;
  LPWSTR source = nullptr;
  if (to_document == document && SUCCEEDED(view->get_Source(&source)) &&
      origin_of(take_text(source)) == app_origin) {
    view->PostWebMessageAsString(wide->c_str());
  }
  return true;
}

HRESULT Bridge::receive(ICoreWebView2WebMessageReceivedEventArgs* args) {
  // The sender is the document that posted, whatever the view shows by now; anything but the
  // app's own page is refused before its message is read.
  LPWSTR source = nullptr;
  if (FAILED(args->get_Source(&source))) return S_OK;
  const std::string page_url = take_text(source);
  if (origin_of(page_url) != poster_->app_origin) return S_OK;

  LPWSTR received = nullptr;
  if (FAILED(args->TryGetWebMessageAsString(&received))) return S_OK;
  const CoTaskString owned(received);
  auto text = to_utf8(owned.get() == nullptr ? L"" : owned.get());
  if (!text || text->empty()) return S_OK;

  const std::string_view message = *text;
  if (const auto gesture = gestures_.read(message)) {
    window_.handle_gesture(*gesture);
    return S_OK;
  }
  if (message.front() == 'd') {
    drop_files(message.substr(1), args);
    return S_OK;
  }
  const auto colon = message.find(':');
  if (colon == std::string_view::npos || !is_message_number(message.substr(0, colon))) {
    return S_OK;
  }
  // Only what outlives the bridge goes along: a facility's loop may let the bridge go.
  tasks_.post([&router = router_, &window = window_, poster = std::weak_ptr<Poster>(poster_),
               document = poster_->document, number = std::string(message.substr(0, colon)),
               calls = std::string(message.substr(colon + 1)), page_url] {
    route_calls(router, window, poster, document, number, calls, page_url);
  });
  return S_OK;
}

void Bridge::route_calls(Router& router, AppWindow& window, const std::weak_ptr<Poster>& poster,
                         std::uint64_t document, const std::string& number,
                         std::string_view message, const std::string& page_url) {
  auto calls = bridge::decode_message(message);
  if (!calls) {
    if (auto live = poster.lock()) live->post(to_page('r', number + ":", calls.error()), document);
    return;
  }
  const CallSource source{.window = window, .page_url = page_url};
  bridge::answer_calls(
      std::move(*calls),
      [poster, document, head = number + ":"](const std::string& answers) {
        const auto live = poster.lock();
        if (!live) return;
        if (!live->post(to_page('a', head, answers), document)) {
          live->post(to_page('r', head, kNotUtf8), document);
        }
      },
      [&](bridge::Call call, Reply reply) {
        router.route(std::move(call.command), std::move(call.payload), std::move(reply), source);
      });
}

void Bridge::drop_files(std::string_view position, ICoreWebView2WebMessageReceivedEventArgs* args) {
  const auto point = position_of(position);
  auto paths = file_paths(args);
  if (!point || paths.empty()) return;
  router_.events().emit_to(
      window_.label(), kFileDropEvent,
      Json{{"paths", std::move(paths)}, {"position", {{"x", point->x}, {"y", point->y}}}});
}

}  // namespace shell::win32
