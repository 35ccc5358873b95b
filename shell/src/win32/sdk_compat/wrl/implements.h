// mingw-w64 has WRL's ComPtr but not its class templates, from which the WebView2 SDK's option
// classes derive. This is the classic-COM part they use: `Implements` lists interfaces,
// `RuntimeClass` adds the reference count and IUnknown, `Make` creates an object; `adopt` takes
// over an object's first reference.
//
// An interface is found by the identifier that `Microsoft::WRL::InterfaceId<I>` names; whoever
// instantiates a class over an interface specialises it (the SDK defines an IID_<name> constant
// for each of its interfaces).
#pragma once

#include <unknwn.h>
#include <wrl/client.h>

#include <atomic>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

namespace Microsoft::WRL {

enum RuntimeClassType { WinRt = 0x1, ClassicCom = 0x2, WinRtClassicComMix = 0x3 };

template <unsigned int flags>
struct RuntimeClassFlags {};

template <class I>
struct InterfaceId;

namespace Details {

struct ImplementsBase {};

template <class T>
constexpr bool is_implements = std::is_base_of_v<ImplementsBase, T>;

}  // namespace Details

template <class Flags, class... Interfaces>
class Implements : public Details::ImplementsBase, public Interfaces... {
 protected:
  // The object seen as the interface `iid` names, if it is one of ours (or of a nested list).
  void* find_interface(REFIID iid) {
    void* found = nullptr;
    ((found = found != nullptr ? found : find_in<Interfaces>(iid)), ...);
    return found;
  }

  // IUnknown is the first interface's, so that identity comparisons get one answer.
  IUnknown* first_unknown() {
    using First = std::tuple_element_t<0, std::tuple<Interfaces...>>;
    if constexpr (Details::is_implements<First>) {
      return static_cast<First*>(this)->first_unknown();
    } else {
      return static_cast<First*>(this);
    }
  }

 private:
  template <class I>
  void* find_in(REFIID iid) {
    if constexpr (Details::is_implements<I>) {
      return static_cast<I*>(this)->find_interface(iid);
    } else {
      return IsEqualIID(iid, InterfaceId<I>::value) ? static_cast<I*>(this) : nullptr;
    }
  }

  template <class, class...>
  friend class Implements;
};

template <class Flags, class... Interfaces>
class RuntimeClass : public Implements<Flags, Interfaces...> {
 public:
  RuntimeClass() = default;
  RuntimeClass(const RuntimeClass&) = delete;
  RuntimeClass& operator=(const RuntimeClass&) = delete;

  STDMETHOD(QueryInterface)(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    void* found = this->find_interface(iid);
    if (found == nullptr && IsEqualIID(iid, IID_IUnknown)) found = this->first_unknown();
    *object = found;
    if (found == nullptr) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  STDMETHOD_(ULONG, AddRef)() override { return ++references_; }
  STDMETHOD_(ULONG, Release)() override {
    const ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }

 protected:
  virtual ~RuntimeClass() = default;

 private:
  std::atomic<ULONG> references_{1};
};

}  // namespace Microsoft::WRL

namespace wrl_compat {

// Owns `object` with the one reference its caller hands over. mingw-w64's ComPtr::Attach adds a
// reference of its own, unlike WRL's, so an object attached that way is never freed.
template <class T>
Microsoft::WRL::ComPtr<T> adopt(T* object) {
  Microsoft::WRL::ComPtr<T> owner;
  *owner.GetAddressOf() = object;
  return owner;
}

}  // namespace wrl_compat

namespace Microsoft::WRL {

// A new object with one reference, owned by the returned pointer.
template <class T, class... Arguments>
ComPtr<T> Make(Arguments&&... arguments) {
  return wrl_compat::adopt(new (std::nothrow) T(std::forward<Arguments>(arguments)...));
}

}  // namespace Microsoft::WRL
