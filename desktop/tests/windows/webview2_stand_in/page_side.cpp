// The page's side of the stand-in: the events a page and its frames raise, handed to the host's
// handlers as the runtime would, with what the host answered.
#include <algorithm>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string_view>

#include "runtime.hpp"

namespace stand_in {

namespace {

class File final : public Object<StubICoreWebView2File> {
 public:
  // A file posted along with a message; only its path is exposed.
  explicit File(std::wstring path) : Object({&IID_ICoreWebView2File}), path_(std::move(path)) {}
  HRESULT STDMETHODCALLTYPE get_Path(LPWSTR* path) override {
    *path = co_text(path_);
    return S_OK;
  }

 private:
  std::wstring path_;
};

class Objects final : public Object<StubICoreWebView2ObjectCollectionView> {
 public:
  explicit Objects(std::vector<ComPtr<IUnknown>> objects)
      : Object({&IID_ICoreWebView2ObjectCollectionView}), objects_(std::move(objects)) {}
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(objects_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index, IUnknown** value) override {
    // An out-of-range index fails with E_INVALIDARG and leaves value untouched; in range, the
    // caller gets its own reference.
    if (index >= objects_.size()) return E_INVALIDARG;
    *value = objects_[index].Get();
    (*value)->AddRef();
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> objects_;
};

// Runtime 112 has neither the objects posted along with a message nor the frame that asked for a
// new window: both came in later runtimes.
bool has_later_event_args() {
  // Only the "fewer-interfaces" scenario leaves these interfaces out.
  return playing() != "fewer-interfaces";
}

// The lists are static because a returned initializer_list only refers to its backing array, and a
// temporary list would not outlive the call.
std::initializer_list<const IID*> message_args_interfaces() {
  static const std::initializer_list<const IID*> current = {
      &IID_ICoreWebView2WebMessageReceivedEventArgs,
      &IID_ICoreWebView2WebMessageReceivedEventArgs2};
  static const std::initializer_list<const IID*> before = {
      &IID_ICoreWebView2WebMessageReceivedEventArgs};
  return has_later_event_args() ? current : before;
}

std::initializer_list<const IID*> new_window_args_interfaces() {
  static const std::initializer_list<const IID*> current = {
      &IID_ICoreWebView2NewWindowRequestedEventArgs, &IID_ICoreWebView2NewWindowRequestedEventArgs2,
      &IID_ICoreWebView2NewWindowRequestedEventArgs3};
  static const std::initializer_list<const IID*> before = {
      &IID_ICoreWebView2NewWindowRequestedEventArgs,
      &IID_ICoreWebView2NewWindowRequestedEventArgs2};
  return has_later_event_args() ? current : before;
}

class MessageArgs final : public Object<StubICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  // `message` is the string posted, or with `is_string` false the JSON of what was posted.
  MessageArgs(std::wstring source, std::wstring message, std::vector<std::wstring> files,
              bool is_string = true)
      : Object(message_args_interfaces()),
        source_(std::move(source)),
        message_(std::move(message)),
        files_(std::move(files)),
        is_string_(is_string) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(source_);
    return S_OK;
  }
  // Only a posted string reads as one.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
    if (!is_string_) {
      *message = nullptr;
      return E_INVALIDARG;
    }
    *message = co_text(message_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = co_text(is_string_ ? L"\"" + message_ + L"\"" : message_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override {
    // Each call builds new File objects from the stored paths, so the host gets a new collection
    // every time it asks.
    std::vector<ComPtr<IUnknown>> files;
    for (const auto& path : files_) files.emplace_back(make<File>(path));
    *objects = make<Objects>(std::move(files)).Detach();
    return S_OK;
  }

 private:
  std::wstring source_;
  std::wstring message_;
  std::vector<std::wstring> files_;
  bool is_string_;
};

class CompletedArgs final : public Object<StubICoreWebView2NavigationCompletedEventArgs> {
 public:
  CompletedArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status)
      : Object({&IID_ICoreWebView2NavigationCompletedEventArgs}),
        success_(success),
        status_(status) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = success_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = status_;
    return S_OK;
  }

 private:
  bool success_;
  COREWEBVIEW2_WEB_ERROR_STATUS status_;
};

class DomLoadedArgs final : public Object<StubICoreWebView2DOMContentLoadedEventArgs> {
 public:
  DomLoadedArgs() : Object({&IID_ICoreWebView2DOMContentLoadedEventArgs}) {}
};

class ContentArgs final : public Object<StubICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentArgs() : Object({&IID_ICoreWebView2ContentLoadingEventArgs}) {}
};

// The frame that asked for a new window, as a snapshot: its kind is filled only in a process's
// frame list, so here it is always the default.
class Frame final : public Object<StubICoreWebView2FrameInfo2> {
 public:
  // Answers for both FrameInfo and FrameInfo2.
  explicit Frame(std::wstring source)
      : Object({&IID_ICoreWebView2FrameInfo, &IID_ICoreWebView2FrameInfo2}),
        source_(std::move(source)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FrameKind(COREWEBVIEW2_FRAME_KIND* kind) override {
    *kind = COREWEBVIEW2_FRAME_KIND_UNKNOWN;
    return S_OK;
  }

 private:
  std::wstring source_;
};

// Handled and NewWindow are recorded in outcome, which new_window_from copies after the handlers
// return.
class NewWindowArgs final : public Object<StubICoreWebView2NewWindowRequestedEventArgs3> {
 public:
  NewWindowArgs(std::wstring uri, ComPtr<ICoreWebView2FrameInfo> frame)
      : Object(new_window_args_interfaces()), uri_(std::move(uri)), frame_(std::move(frame)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    outcome.handled = handled != FALSE;
    return S_OK;
  }
  // Only the fact that a window was given is kept; the pointer itself is not held.
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2*) override {
    outcome.window_given = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_OriginalSourceFrameInfo(ICoreWebView2FrameInfo** frame) override {
    *frame = frame_.Get();
    frame_->AddRef();
    return S_OK;
  }
  NewWindowOutcome outcome;

 private:
  std::wstring uri_;
  ComPtr<ICoreWebView2FrameInfo> frame_;
};

using HeaderList = std::vector<std::pair<std::wstring, std::wstring>>;

// Headers in order, from a copy taken when the iterator was made.
class HeaderIterator final : public Object<StubICoreWebView2HttpHeadersCollectionIterator> {
 public:
  explicit HeaderIterator(HeaderList headers)
      : Object({&IID_ICoreWebView2HttpHeadersCollectionIterator}), headers_(std::move(headers)) {}
  // Past the last header this fails with E_FAIL and leaves both outputs untouched.
  HRESULT STDMETHODCALLTYPE GetCurrentHeader(LPWSTR* name, LPWSTR* value) override {
    if (at_ >= headers_.size()) return E_FAIL;
    *name = co_text(headers_[at_].first);
    *value = co_text(headers_[at_].second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasCurrentHeader(BOOL* current) override {
    *current = at_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
  }
  // At the end MoveNext stays there and reports FALSE. With two headers, successive calls report
  // TRUE and then FALSE.
  HRESULT STDMETHODCALLTYPE MoveNext(BOOL* next) override {
    if (at_ < headers_.size()) ++at_;
    *next = at_ < headers_.size() ? TRUE : FALSE;
    return S_OK;
  }

 private:
  HeaderList headers_;
  std::size_t at_ = 0;
};

// A request's headers, by name, matched without regard to case as HTTP does.
class RequestHeaders final : public Object<StubICoreWebView2HttpRequestHeaders> {
 public:
  explicit RequestHeaders(HeaderList headers)
      : Object({&IID_ICoreWebView2HttpRequestHeaders}), headers_(std::move(headers)) {}
  // Returns the first header with a matching name, in list order. An absent name gives a null
  // value and HRESULT_FROM_WIN32(ERROR_NOT_FOUND).
  HRESULT STDMETHODCALLTYPE GetHeader(LPCWSTR name, LPWSTR* value) override {
    const auto found = find(name);
    if (found == headers_.end()) {
      *value = nullptr;
      return HRESULT_FROM_WIN32(ERROR_NOT_FOUND);
    }
    *value = co_text(found->second);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  GetHeaders(LPCWSTR name, ICoreWebView2HttpHeadersCollectionIterator** value) override {
    // Copies every header with that name, ignoring case, into a new iterator in list order; none
    // found gives an iterator that is empty at once.
    HeaderList named;
    std::ranges::copy_if(headers_, std::back_inserter(named),
                         [name](const auto& header) { return same_name(header.first, name); });
    *value = make<HeaderIterator>(std::move(named)).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Contains(LPCWSTR name, BOOL* contains) override {
    *contains = find(name) != headers_.end() ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetHeader(LPCWSTR name, LPCWSTR value) override {
    // Every header of that name is removed first, so the new value is the only one and it moves to
    // the end of the list.
    RemoveHeader(name);
    headers_.emplace_back(name, value);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveHeader(LPCWSTR name) override {
    std::erase_if(headers_, [name](const auto& header) { return same_name(header.first, name); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  GetIterator(ICoreWebView2HttpHeadersCollectionIterator** value) override {
    *value = make<HeaderIterator>(headers_).Detach();
    return S_OK;
  }

 private:
  static bool same_name(const std::wstring& header, LPCWSTR name) {
    // Case is ignored, so "Accept" and "accept" name the same header.
    return _wcsicmp(header.c_str(), name) == 0;
  }
  HeaderList::const_iterator find(LPCWSTR name) const {
    return std::ranges::find_if(
        headers_, [name](const auto& header) { return same_name(header.first, name); });
  }
  HeaderList headers_;
};

class Request final : public Object<StubICoreWebView2WebResourceRequest> {
 public:
  Request(std::wstring uri, std::wstring method, HeaderList headers)
      : Object({&IID_ICoreWebView2WebResourceRequest}),
        uri_(std::move(uri)),
        method_(std::move(method)),
        headers_(make<RequestHeaders>(std::move(headers))) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Method(LPWSTR* method) override {
    *method = co_text(method_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Headers(ICoreWebView2HttpRequestHeaders** headers) override {
    *headers = ComPtr<ICoreWebView2HttpRequestHeaders>(headers_).Detach();
    return S_OK;
  }

 private:
  std::wstring uri_;
  std::wstring method_;
  ComPtr<RequestHeaders> headers_;
};

class RequestArgs final : public Object<StubICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit RequestArgs(ComPtr<Request> request)
      : Object({&IID_ICoreWebView2WebResourceRequestedEventArgs}), request_(std::move(request)) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = request_.Get();
    request_->AddRef();
    return S_OK;
  }
  // The last response put wins; request() reads it after the handlers return.
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = response;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response() const { return response_.Get(); }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class DownloadArgs final : public CancellableArgs<StubICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadArgs() : CancellableArgs({&IID_ICoreWebView2DownloadStartingEventArgs}) {}
  // Handled is accepted and ignored; download_cancelled reads only Cancel.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return S_OK; }
};

class Deferral final : public Object<StubICoreWebView2Deferral> {
 public:
  explicit Deferral(std::function<void()> complete)
      : Object({&IID_ICoreWebView2Deferral}), complete_(std::move(complete)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!complete_) {
      std::fprintf(stderr, "FAIL: a deferral was completed twice\n");
      return E_FAIL;
    }
    // A moved-from std::function is left in an unspecified state, so it is cleared explicitly.
    // Because this happens before the call, a second Complete, even one made from inside
    // complete(), finds it empty and fails.
    auto complete = std::move(complete_);
    complete_ = nullptr;
    complete();
    return S_OK;
  }

 private:
  std::function<void()> complete_;
};

class DialogArgs final : public Object<StubICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  DialogArgs(std::wstring uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message)
      : Object({&IID_ICoreWebView2ScriptDialogOpeningEventArgs}),
        uri_(std::move(uri)),
        kind_(kind),
        message_(std::move(message)),
        outcome_(std::make_shared<DialogOutcome>()) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override {
    *message = co_text(message_);
    return S_OK;
  }
  // Too late once the dialog has answered.
  HRESULT STDMETHODCALLTYPE Accept() override {
    // accepted_ matters only until answer() copies it; once the outcome is completed, a later
    // Accept leaves the outcome unchanged.
    accepted_ = !outcome_->completed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred_ = true;
    *deferral = make<Deferral>([this, self = ComPtr<DialogArgs>(this)] { answer(); }).Detach();
    return S_OK;
  }
  // The handler returned: without a deferral, the dialog answers now.
  void handled() {
    if (!deferred_) answer();
  }
  std::shared_ptr<const DialogOutcome> outcome() const { return outcome_; }

 private:
  // Writes into the outcome that dialog_from's caller shares, so the caller sees it even when the
  // answer comes later.
  void answer() {
    outcome_->accepted = accepted_;
    outcome_->completed = true;
  }

  std::wstring uri_;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
  std::wstring message_;
  std::shared_ptr<DialogOutcome> outcome_;
  bool accepted_ = false;
  bool deferred_ = false;
};

class ProcessFailedArgs final : public Object<StubICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit ProcessFailedArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind)
      : Object({&IID_ICoreWebView2ProcessFailedEventArgs}), kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND kind_;
};

class PermissionArgs final : public Object<StubICoreWebView2PermissionRequestedEventArgs> {
 public:
  explicit PermissionArgs(COREWEBVIEW2_PERMISSION_KIND kind)
      : Object({&IID_ICoreWebView2PermissionRequestedEventArgs}), kind_(kind) {}
  // The Uri is the page source at the moment it is read.
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(record().source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = TRUE;
    return S_OK;
  }
  // Stays DEFAULT unless a handler puts a state; permission_asked returns whatever is left.
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    state_ = state;
    return S_OK;
  }
  COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

 private:
  COREWEBVIEW2_PERMISSION_KIND kind_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class ClientCertificateArgs final
    : public CancellableArgs<StubICoreWebView2ClientCertificateRequestedEventArgs> {
 public:
  explicit ClientCertificateArgs(std::wstring host)
      : CancellableArgs({&IID_ICoreWebView2ClientCertificateRequestedEventArgs}),
        host_(std::move(host)) {}
  HRESULT STDMETHODCALLTYPE get_Host(LPWSTR* host) override {
    *host = co_text(host_);
    return S_OK;
  }
  // Always port 443, and never a proxy.
  HRESULT STDMETHODCALLTYPE get_Port(int* port) override {
    *port = 443;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsProxy(BOOL* proxy) override {
    *proxy = FALSE;
    return S_OK;
  }
  // Handled is stored only for get_Handled; client_certificate_cancelled reads Cancel alone.
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_;
    return S_OK;
  }

 private:
  std::wstring host_;
  BOOL handled_ = FALSE;
};

class MenuItem final : public Object<StubICoreWebView2ContextMenuItem> {
 public:
  MenuItem(std::wstring name, INT32 command)
      : Object({&IID_ICoreWebView2ContextMenuItem}), name_(std::move(name)), command_(command) {}
  HRESULT STDMETHODCALLTYPE get_Name(LPWSTR* name) override {
    *name = co_text(name_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Label(LPWSTR* label) override { return get_Name(label); }
  HRESULT STDMETHODCALLTYPE get_CommandId(INT32* command) override {
    *command = command_;
    return S_OK;
  }
  // An item named "separator" is a separator; every other name is a command.
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND* kind) override {
    *kind = name_ == L"separator" ? COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_SEPARATOR
                                  : COREWEBVIEW2_CONTEXT_MENU_ITEM_KIND_COMMAND;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_Children(ICoreWebView2ContextMenuItemCollection** children) override {
    *children = nullptr;
    return S_OK;
  }
  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  INT32 command_;
};

class MenuItems final : public Object<StubICoreWebView2ContextMenuItemCollection> {
 public:
  explicit MenuItems(const std::vector<std::wstring>& names)
      : Object({&IID_ICoreWebView2ContextMenuItemCollection}) {
    // Command ids start at 1 in the order given, so names a, b, c get 1, 2, 3. An item keeps its
    // id when others are removed.
    INT32 command = 1;
    for (const auto& name : names) items_.push_back(make<MenuItem>(name, command++));
  }
  HRESULT STDMETHODCALLTYPE get_Count(UINT32* count) override {
    *count = static_cast<UINT32>(items_.size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetValueAtIndex(UINT32 index,
                                            ICoreWebView2ContextMenuItem** item) override {
    if (index >= items_.size()) return E_INVALIDARG;
    *item = ComPtr<ICoreWebView2ContextMenuItem>(items_[index]).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE RemoveValueAtIndex(UINT32 index) override {
    // Out of range fails with E_INVALIDARG and removes nothing.
    if (index >= items_.size()) return E_INVALIDARG;
    items_.erase(items_.begin() + index);
    return S_OK;
  }
  // Names of the items still present, in order, after any removals made by handlers.
  std::vector<std::wstring> names() const {
    std::vector<std::wstring> all;
    for (const auto& item : items_) all.push_back(item->name());
    return all;
  }

 private:
  std::vector<ComPtr<MenuItem>> items_;
};

class MenuTarget final : public Object<StubICoreWebView2ContextMenuTarget> {
 public:
  MenuTarget(bool editable, bool selection)
      : Object({&IID_ICoreWebView2ContextMenuTarget}), editable_(editable), selection_(selection) {}
  // The target is selected text when there is a selection, and the page otherwise.
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND* kind) override {
    *kind = selection_ ? COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_SELECTED_TEXT
                       : COREWEBVIEW2_CONTEXT_MENU_TARGET_KIND_PAGE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsEditable(BOOL* editable) override {
    *editable = editable_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_HasSelection(BOOL* selection) override {
    *selection = selection_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsRequestedForMainFrame(BOOL* main) override {
    *main = TRUE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PageUri(LPWSTR* uri) override {
    *uri = co_text(record().source);
    return S_OK;
  }
  // The frame address equals the page address, since the request always comes from the main frame.
  HRESULT STDMETHODCALLTYPE get_FrameUri(LPWSTR* uri) override { return get_PageUri(uri); }

 private:
  bool editable_;
  bool selection_;
};

class MenuArgs final : public Object<StubICoreWebView2ContextMenuRequestedEventArgs> {
 public:
  MenuArgs(ComPtr<MenuItems> items, ComPtr<MenuTarget> target)
      : Object({&IID_ICoreWebView2ContextMenuRequestedEventArgs}),
        items_(std::move(items)),
        target_(std::move(target)) {}
  HRESULT STDMETHODCALLTYPE get_MenuItems(ICoreWebView2ContextMenuItemCollection** items) override {
    *items = ComPtr<ICoreWebView2ContextMenuItemCollection>(items_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_ContextMenuTarget(ICoreWebView2ContextMenuTarget** target) override {
    *target = ComPtr<ICoreWebView2ContextMenuTarget>(target_).Detach();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Location(POINT* location) override {
    *location = POINT{20, 20};
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    handled_ = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    *handled = handled_ ? TRUE : FALSE;
    return S_OK;
  }
  bool handled() const { return handled_; }

 private:
  ComPtr<MenuItems> items_;
  ComPtr<MenuTarget> target_;
  bool handled_ = false;
};

// The filter's glob: `*` any run of characters, `?` one, a backslash before either takes it
// literally; matched against the whole address.
bool wildcard_match(std::wstring_view filter, std::wstring_view text) {
  // An empty filter matches only empty text.
  if (filter.empty()) return text.empty();
  if (filter.front() == L'*') {
    // '*' tries every length from zero up to the whole rest. For "a*c" against "abc", 'a' matches;
    // skipping zero leaves "c" against "bc", which fails, and skipping one leaves "c" against "c",
    // which matches.
    for (std::size_t skip = 0; skip <= text.size(); ++skip) {
      if (wildcard_match(filter.substr(1), text.substr(skip))) return true;
    }
    return false;
  }
  if (text.empty()) return false;
  // '?' takes exactly one character; the check above has already made sure one remains.
  if (filter.front() == L'?') return wildcard_match(filter.substr(1), text.substr(1));
  std::size_t literal = 0;
  // A backslash escapes only '*' or '?'. Before anything else, or at the end of the filter, the
  // backslash is itself a literal that must match.
  if (filter.front() == L'\\' && filter.size() > 1 && (filter[1] == L'*' || filter[1] == L'?')) {
    literal = 1;
  }
  return filter[literal] == text.front() &&
         wildcard_match(filter.substr(literal + 1), text.substr(1));
}

// Reads in 4096-byte chunks until Read fails or returns no bytes; a null stream gives an empty
// body.
std::string read_all(IStream* stream) {
  std::string body;
  if (stream == nullptr) return body;
  char buffer[4096];
  ULONG read = 0;
  while (SUCCEEDED(stream->Read(buffer, sizeof buffer, &read)) && read > 0)
    body.append(buffer, read);
  return body;
}

}  // namespace

// The deprecated filter the host uses raises the event only for the top document and frames of
// its origin; a frame of another origin's request goes to the network.
Response request(const std::wstring& uri, const std::wstring& frame_origin,
                 const std::wstring& method) {
  Response answer;
  // An empty frame origin stands for the top document. A request from a frame of another origin
  // returns the default Response, with raised false.
  if (!frame_origin.empty() && frame_origin != origin_of(record().source)) return answer;
  // Matched, and handed to the host, without its fragment.
  const std::wstring address = uri.substr(0, uri.find(L'#'));
  const auto& filters = record().filters;
  bool matched = false;
  // filters and filter_contexts are read at the same index. One filter that matches with context
  // ALL or DOCUMENT is enough: once matched is true, the rest are not tried.
  for (std::size_t at = 0; at < filters.size(); ++at) {
    matched =
        matched || (wildcard_match(filters[at], address) &&
                    (record().filter_contexts[at] == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL ||
                     record().filter_contexts[at] == COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT));
  }
  if (!matched) return answer;
  answer.raised = true;
  // Accept is always sent. Origin is added only for methods other than GET and HEAD, taken from
  // the frame's origin or, for the top document, the page's origin.
  HeaderList headers = {{L"Accept", L"*/*"}};
  if (method != L"GET" && method != L"HEAD") {
    headers.emplace_back(L"Origin",
                         frame_origin.empty() ? origin_of(record().source) : frame_origin);
  }
  auto args = make<RequestArgs>(make<Request>(address, method, std::move(headers)));
  record().events.resource_requested.raise("WebResourceRequested", view(), args.Get());
  // With no response put, status, body and headers keep their defaults from Response.
  if (ICoreWebView2WebResourceResponse* response = args->response()) {
    ComPtr<IStream> body;
    response->get_StatusCode(&answer.status);
    response->get_Content(&body);
    answer.body = read_all(body.Get());
    // Release returns the new count, so AddRef followed by Release records how many references the
    // body has at this point, the local one included.
    if (body) {
      body->AddRef();
      answer.body_references = body->Release();
    }
    answer.headers = response_headers(response);
  }
  return answer;
}

bool navigation_cancelled(const std::wstring& uri, bool user_initiated) {
  // Every top-level navigation takes a new id from the shared counter.
  auto args = make<NavigationArgs>(uri, user_initiated, ++record().navigation_id);
  record().events.navigation_starting.raise("NavigationStarting", view(), args.Get());
  return args->cancelled();
}

namespace {

void navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
  auto args = make<CompletedArgs>(success, status);
  record().events.navigation_completed.raise("NavigationCompleted", view(), args.Get());
}

void content_loaded() {
  // Only the first DOMContentLoaded records whether the host's parent window was already visible;
  // later loads leave shown_before_content unchanged.
  if (record().contents_loaded++ == 0) {
    record().shown_before_content = IsWindowVisible(record().parent) != FALSE;
  }
  auto args = make<DomLoadedArgs>();
  record().events.dom_content_loaded.raise("DOMContentLoaded", view(), args.Get());
  // A successful completion always carries status UNKNOWN.
  navigation_completed(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
}

}  // namespace

// The new document replaces the old: Source changes, and what was posted to the old one and not
// yet delivered is dropped.
void commit(const std::wstring& uri) {
  // A mismatch between the scripts added and the scripts stored is reported as FAIL, but the
  // commit goes ahead.
  if (record().scripts_added != record().scripts.size()) {
    std::fprintf(stderr, "FAIL: a document was created before the document script was in place\n");
  }
  // A new document number also ends any hang that page_hangs set up for the old document.
  ++record().document;
  // SourceChanged is raised only when the address changes; a reload of the same address still
  // raises ContentLoading and HistoryChanged.
  const bool moved = record().source != uri;
  record().source = uri;
  if (moved) source_changed(true);
  auto args = make<ContentArgs>();
  record().events.content_loading.raise("ContentLoading", view(), args.Get());
  history_changed();
  // In "content-late", the first load's DOMContentLoaded is scheduled 3000 ms later; every other
  // load is scheduled with a zero delay.
  const bool late = playing() == "content-late" && record().contents_loaded == 0;
  later(late ? 3000 : 0, content_loaded);
}

bool navigate_redirected(const std::wstring& uri, const std::wstring& to) {
  // A cancellation schedules a failed NavigationCompleted with OPERATION_CANCELED and reports true
  // to the caller.
  const auto cancelled = [] {
    later(0, [] { navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED); });
    return true;
  };
  if (navigation_cancelled(uri, false)) return cancelled();
  // The redirect's NavigationStarting reuses the id of the first navigation rather than taking a
  // new one.
  auto redirect = make<NavigationArgs>(to, false, record().navigation_id, true);
  record().events.navigation_starting.raise("NavigationStarting", view(), redirect.Get());
  if (redirect->cancelled()) return cancelled();
  // The commit is scheduled through later rather than run before this returns.
  later(0, [to] { commit(to); });
  return false;
}

// NavigationStarting handlers run before this returns, while the commit or the cancelled
// completion is scheduled through later.
void navigate(const std::wstring& uri, bool user_initiated) {
  if (navigation_cancelled(uri, user_initiated)) {
    later(0, [] { navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED); });
    return;
  }
  later(0, [uri] { commit(uri); });
}

void post_from(const std::wstring& source, const std::wstring& message,
               std::vector<std::wstring> files) {
  // Posted as a string, with the given files as additional objects.
  auto args = make<MessageArgs>(source, message, std::move(files));
  record().events.message.raise("WebMessageReceived", view(), args.Get());
}

void post_json_from(const std::wstring& source, const std::wstring& json) {
  // Posted as JSON with no files, so TryGetWebMessageAsString fails.
  auto args = make<MessageArgs>(source, json, std::vector<std::wstring>{}, false);
  record().events.message.raise("WebMessageReceived", view(), args.Get());
}

ComPtr<ICoreWebView2FrameInfo> frame_info(const std::wstring& source) {
  return make<Frame>(source);
}

ComPtr<ICoreWebView2Deferral> deferral(std::function<void()> complete) {
  return make<Deferral>(std::move(complete));
}

NewWindowOutcome new_window_from(const std::wstring& frame_source, const std::wstring& uri) {
  auto args = make<NewWindowArgs>(uri, frame_info(frame_source));
  record().events.new_window.raise("NewWindowRequested", view(), args.Get());
  // The outcome is copied once the handlers have returned; a Handled or NewWindow put later is not
  // seen.
  return args->outcome;
}

bool download_cancelled() {
  auto args = make<DownloadArgs>();
  record().events.download_starting.raise("DownloadStarting", view(), args.Get());
  return args->cancelled();
}

std::shared_ptr<const DialogOutcome> dialog_from(const std::wstring& uri,
                                                 COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                                 const std::wstring& message) {
  auto args = make<DialogArgs>(uri, kind, message);
  record().events.script_dialog.raise("ScriptDialogOpening", view(), args.Get());
  // Without a deferral the returned outcome is already completed; with one, it completes when the
  // host completes the deferral.
  args->handled();
  return args->outcome();
}

void navigation_failed() {
  navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
}

void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  // A render process exit first shows the error page, which is a new document, and then raises
  // ProcessFailed.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED) show_error_page();
  auto args = make<ProcessFailedArgs>(kind);
  record().events.process_failed.raise("ProcessFailed", view(), args.Get());
  // On a browser exit, ProcessFailed handlers run first. browser_process_gone then drops every
  // registered event, destroys the view window and raises the exit.
  if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED) browser_process_gone();
}

std::vector<std::wstring> context_menu_shown(bool editable, bool selection,
                                             const std::vector<std::wstring>& items) {
  auto menu = make<MenuItems>(items);
  auto args = make<MenuArgs>(menu, make<MenuTarget>(editable, selection));
  record().events.context_menu.raise("ContextMenuRequested", view(), args.Get());
  // If default menus are disabled or a handler marked the menu handled, the result is empty;
  // otherwise it holds the names left after handlers removed items.
  if (setting("AreDefaultContextMenusEnabled") == FALSE || args->handled()) return {};
  return menu->names();
}

// Neither cancelled nor handled, the runtime shows its own certificate picker over the app.
bool client_certificate_cancelled(const std::wstring& host) {
  // Port 443 and no proxy are fixed; the caller learns only whether Cancel was set.
  auto args = make<ClientCertificateArgs>(host);
  record().events.client_certificate.raise("ClientCertificateRequested", view(), args.Get());
  return args->cancelled();
}

COREWEBVIEW2_PERMISSION_STATE permission_asked(COREWEBVIEW2_PERMISSION_KIND kind) {
  // Uri and PermissionKind come from the current source and the kind given, and IsUserInitiated is
  // always true.
  auto args = make<PermissionArgs>(kind);
  record().events.permission_requested.raise("PermissionRequested", view(), args.Get());
  return args->state();
}

}  // namespace stand_in
