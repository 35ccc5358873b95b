#include <wincodec.h>
#include <windows.h>

#include <array>
#include <climits>
#include <cstdio>

#include "shell/platform.hpp"

namespace shell::platform {

namespace {

// Owns one COM reference.
template <class T>
class ComRef {
 public:
  ComRef() = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ~ComRef() {
    if (pointer_ != nullptr) pointer_->Release();
  }
  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T** out() { return &pointer_; }

 private:
  T* pointer_ = nullptr;
};

std::string failure(const char* what, HRESULT result) {
  std::array<char, 16> code{};
  std::snprintf(code.data(), code.size(), "0x%08lX", static_cast<unsigned long>(result));
  return std::string("not an image: ") + what + " (" + code.data() + ")";
}

// COM on this thread for the length of one decode, when the thread has none yet.
class ComScope {
 public:
  ComScope() : initialised_(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
  ComScope(const ComScope&) = delete;
  ComScope& operator=(const ComScope&) = delete;
  ~ComScope() {
    if (initialised_) CoUninitialize();
  }

 private:
  bool initialised_;
};

}  // namespace

std::expected<Image, std::string> decode_image(std::span<const std::uint8_t> bytes) {
  if (bytes.size() > UINT_MAX) return std::unexpected("not an image: the file is too large");
  const ComScope com;
  ComRef<IWICImagingFactory> factory;
  HRESULT result = CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(factory.out()));
  if (FAILED(result)) return std::unexpected(failure("no image decoder is available", result));
  ComRef<IWICStream> stream;
  result = factory->CreateStream(stream.out());
  if (SUCCEEDED(result)) {
    // WIC reads from the buffer without changing it.
    result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()),
                                          static_cast<DWORD>(bytes.size()));
  }
  ComRef<IWICBitmapDecoder> decoder;
  if (SUCCEEDED(result)) {
    result = factory->CreateDecoderFromStream(stream.get(), nullptr, WICDecodeMetadataCacheOnDemand,
                                              decoder.out());
  }
  ComRef<IWICBitmapFrameDecode> frame;
  if (SUCCEEDED(result)) result = decoder->GetFrame(0, frame.out());
  if (FAILED(result)) return std::unexpected(failure("the decoder cannot read it", result));

  UINT width = 0;
  UINT height = 0;
  frame->GetSize(&width, &height);
  // Judged on the header, before a pixel is decoded.
  if (auto size = check_image_size(width, height); !size) return std::unexpected(size.error());

  ComRef<IWICFormatConverter> converter;
  result = factory->CreateFormatConverter(converter.out());
  if (SUCCEEDED(result)) {
    result = converter->Initialize(frame.get(), GUID_WICPixelFormat32bppRGBA,
                                   WICBitmapDitherTypeNone, nullptr, 0, WICBitmapPaletteTypeCustom);
  }
  Image image{.width = static_cast<int>(width),
              .height = static_cast<int>(height),
              .rgba = Bytes(std::size_t{width} * height * 4)};
  if (SUCCEEDED(result)) {
    result = converter->CopyPixels(nullptr, width * 4, static_cast<UINT>(image.rgba.size()),
                                   image.rgba.data());
  }
  if (FAILED(result)) return std::unexpected(failure("its pixels cannot be decoded", result));
  return image;
}

}  // namespace shell::platform
