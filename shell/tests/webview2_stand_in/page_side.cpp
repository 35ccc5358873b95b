// The page's side of the stand-in: the events a page and its frames raise, handed to the host's
// handlers as the runtime would, with what the host answered.
#include "runtime.hpp"

namespace stand_in {

namespace {

class File final : public Object<StubICoreWebView2File> {
 public:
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
    if (index >= objects_.size()) return E_INVALIDARG;
    *value = objects_[index].Get();
    (*value)->AddRef();
    return S_OK;
  }

 private:
  std::vector<ComPtr<IUnknown>> objects_;
};

class MessageArgs final : public Object<StubICoreWebView2WebMessageReceivedEventArgs2> {
 public:
  MessageArgs(std::wstring source, std::wstring message, std::vector<std::wstring> files)
      : Object({&IID_ICoreWebView2WebMessageReceivedEventArgs,
                &IID_ICoreWebView2WebMessageReceivedEventArgs2}),
        source_(std::move(source)),
        message_(std::move(message)),
        files_(std::move(files)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* message) override {
    *message = co_text(message_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE
  get_AdditionalObjects(ICoreWebView2ObjectCollectionView** objects) override {
    std::vector<ComPtr<IUnknown>> files;
    for (const auto& path : files_) files.emplace_back(make<File>(path));
    *objects = make<Objects>(std::move(files)).Detach();
    return S_OK;
  }

 private:
  std::wstring source_;
  std::wstring message_;
  std::vector<std::wstring> files_;
};

class NavigationArgs final : public Object<StubICoreWebView2NavigationStartingEventArgs> {
 public:
  NavigationArgs(std::wstring uri, bool user)
      : Object({&IID_ICoreWebView2NavigationStartingEventArgs}),
        uri_(std::move(uri)),
        user_(user) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* user) override {
    *user = user_ ? TRUE : FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancel_ = cancel != FALSE;
    return S_OK;
  }
  bool cancelled() const { return cancel_; }

 private:
  std::wstring uri_;
  bool user_;
  bool cancel_ = false;
};

class CompletedArgs final : public Object<StubICoreWebView2NavigationCompletedEventArgs> {
 public:
  CompletedArgs() : Object({&IID_ICoreWebView2NavigationCompletedEventArgs}) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    *status = COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED;
    return S_OK;
  }
};

class ContentArgs final : public Object<StubICoreWebView2ContentLoadingEventArgs> {
 public:
  ContentArgs() : Object({&IID_ICoreWebView2ContentLoadingEventArgs}) {}
};

class Frame final : public Object<StubICoreWebView2FrameInfo2> {
 public:
  Frame(std::wstring source, COREWEBVIEW2_FRAME_KIND kind)
      : Object({&IID_ICoreWebView2FrameInfo, &IID_ICoreWebView2FrameInfo2}),
        source_(std::move(source)),
        kind_(kind) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = co_text(source_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_FrameKind(COREWEBVIEW2_FRAME_KIND* kind) override {
    *kind = kind_;
    return S_OK;
  }

 private:
  std::wstring source_;
  COREWEBVIEW2_FRAME_KIND kind_;
};

class NewWindowArgs final : public Object<StubICoreWebView2NewWindowRequestedEventArgs3> {
 public:
  NewWindowArgs(std::wstring uri, ComPtr<ICoreWebView2FrameInfo> frame)
      : Object({&IID_ICoreWebView2NewWindowRequestedEventArgs,
                &IID_ICoreWebView2NewWindowRequestedEventArgs2,
                &IID_ICoreWebView2NewWindowRequestedEventArgs3}),
        uri_(std::move(uri)),
        frame_(std::move(frame)) {}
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

class Request final : public Object<StubICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri)
      : Object({&IID_ICoreWebView2WebResourceRequest}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }

 private:
  std::wstring uri_;
};

class RequestArgs final : public Object<StubICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit RequestArgs(std::wstring uri)
      : Object({&IID_ICoreWebView2WebResourceRequestedEventArgs}),
        request_(make<Request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = request_.Get();
    request_->AddRef();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    response_ = response;
    return S_OK;
  }
  ICoreWebView2WebResourceResponse* response() const { return response_.Get(); }

 private:
  ComPtr<ICoreWebView2WebResourceRequest> request_;
  ComPtr<ICoreWebView2WebResourceResponse> response_;
};

class DownloadArgs final : public Object<StubICoreWebView2DownloadStartingEventArgs> {
 public:
  DownloadArgs() : Object({&IID_ICoreWebView2DownloadStartingEventArgs}) {}
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL) override { return S_OK; }
  bool cancelled = false;
};

class DialogArgs final : public Object<StubICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  explicit DialogArgs(std::wstring uri)
      : Object({&IID_ICoreWebView2ScriptDialogOpeningEventArgs}), uri_(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = co_text(uri_);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override {
    *kind = COREWEBVIEW2_SCRIPT_DIALOG_KIND_CONFIRM;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override {
    *message = co_text(L"Leave?");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    accepted = true;
    return S_OK;
  }
  bool accepted = false;

 private:
  std::wstring uri_;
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
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    state_ = state;
    return S_OK;
  }
  COREWEBVIEW2_PERMISSION_STATE state() const { return state_; }

 private:
  COREWEBVIEW2_PERMISSION_KIND kind_;
  COREWEBVIEW2_PERMISSION_STATE state_ = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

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

Response request(const std::wstring& uri) {
  Response answer;
  if (!record().resource_requested) return answer;
  auto args = make<RequestArgs>(uri);
  record().resource_requested->Invoke(view(), args.Get());
  if (ICoreWebView2WebResourceResponse* response = args->response()) {
    ComPtr<IStream> body;
    response->get_StatusCode(&answer.status);
    response->get_Content(&body);
    answer.body = read_all(body.Get());
    if (body) {
      body->AddRef();
      answer.body_references = body->Release();
    }
    answer.headers = response_headers(response);
  }
  return answer;
}

bool navigation_cancelled(const std::wstring& uri, bool user_initiated) {
  if (!record().navigation_starting) return false;
  auto args = make<NavigationArgs>(uri, user_initiated);
  record().navigation_starting->Invoke(view(), args.Get());
  return args->cancelled();
}

void post_from(const std::wstring& source, const std::wstring& message,
               std::vector<std::wstring> files) {
  auto args = make<MessageArgs>(source, message, std::move(files));
  if (record().message) record().message->Invoke(view(), args.Get());
}

NewWindowOutcome new_window_from(const std::wstring& frame_source, COREWEBVIEW2_FRAME_KIND kind,
                                 const std::wstring& uri) {
  auto args = make<NewWindowArgs>(uri, make<Frame>(frame_source, kind));
  if (record().new_window) record().new_window->Invoke(view(), args.Get());
  return args->outcome;
}

bool download_cancelled() {
  auto args = make<DownloadArgs>();
  if (record().download_starting) record().download_starting->Invoke(view(), args.Get());
  return args->cancelled;
}

bool dialog_accepted_from(const std::wstring& uri) {
  auto args = make<DialogArgs>(uri);
  if (record().script_dialog) record().script_dialog->Invoke(view(), args.Get());
  return args->accepted;
}

void navigation_failed() {
  auto args = make<CompletedArgs>();
  if (record().navigation_completed) record().navigation_completed->Invoke(view(), args.Get());
}

void process_failed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto args = make<ProcessFailedArgs>(kind);
  if (record().process_failed) record().process_failed->Invoke(view(), args.Get());
}

COREWEBVIEW2_PERMISSION_STATE permission_asked(COREWEBVIEW2_PERMISSION_KIND kind) {
  auto args = make<PermissionArgs>(kind);
  if (record().permission_requested) record().permission_requested->Invoke(view(), args.Get());
  return args->state();
}

void content_loading() {
  auto args = make<ContentArgs>();
  if (record().content_loading) record().content_loading->Invoke(view(), args.Get());
}

}  // namespace stand_in
