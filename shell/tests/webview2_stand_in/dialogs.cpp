// Script dialogs as the runtime raises them when its own are off: the event carries the asking
// document's address, the kind and the text the page asked with; the host answers at once, or
// later through the event's deferral.
#include "runtime.hpp"

namespace stand_in {

namespace {

class Deferral final : public Object<StubICoreWebView2Deferral> {
 public:
  explicit Deferral(std::shared_ptr<DialogOutcome> outcome)
      : Object({&IID_ICoreWebView2Deferral}), outcome_(std::move(outcome)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    outcome_->settled = true;
    return S_OK;
  }

 private:
  std::shared_ptr<DialogOutcome> outcome_;
};

class DialogOpeningArgs final : public Object<StubICoreWebView2ScriptDialogOpeningEventArgs> {
 public:
  DialogOpeningArgs(std::wstring uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::wstring message,
                    std::shared_ptr<DialogOutcome> outcome)
      : Object({&IID_ICoreWebView2ScriptDialogOpeningEventArgs}),
        uri_(std::move(uri)),
        kind_(kind),
        message_(std::move(message)),
        outcome_(std::move(outcome)) {}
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
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) override {
    *text = co_text(L"");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Accept() override {
    outcome_->accepted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    deferred = true;
    *deferral = make<Deferral>(outcome_).Detach();
    return S_OK;
  }
  bool deferred = false;

 private:
  std::wstring uri_;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND kind_;
  std::wstring message_;
  std::shared_ptr<DialogOutcome> outcome_;
};

}  // namespace

std::shared_ptr<DialogOutcome> dialog_opening(const std::wstring& uri,
                                              COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                              const std::wstring& message) {
  auto outcome = std::make_shared<DialogOutcome>();
  auto args = make<DialogOpeningArgs>(uri, kind, message, outcome);
  if (record().script_dialog) record().script_dialog->Invoke(view(), args.Get());
  if (!args->deferred) outcome->settled = true;
  return outcome;
}

}  // namespace stand_in
