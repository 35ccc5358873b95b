/*
 * Registers the "image" operations that build RGBA images from raw pixels, from encoded bytes or
 * from a file, and that read back an image's pixels or size. Every new image passes hand_out,
 * which stores it in Resources under the calling window's label and replies with its resource id.
 * Encoded input is header-checked by check_image_file before the platform decoder sees it, and
 * files are size-checked before being read.
 */
#include <filesystem>
#include <fstream>

#include "shell/arguments.hpp"
#include "shell/facilities.hpp"
#include "shell/resources.hpp"

namespace shell::facilities {

namespace {

// An image file is read whole; larger files are refused before reading.
constexpr std::uintmax_t kMaxImageFile = std::uintmax_t{64} * 1024 * 1024;

// Any failure, from building the image or from adding the resource, rejects the call, and the
// image is then not stored.
void hand_out(Invoke& call, FacilityContext& context, std::expected<Image, std::string> image) {
  if (!image) return call.reply.reject(image.error());
  auto rid =
      context.resources.add(context.window.label(), std::make_shared<Image>(std::move(*image)));
  if (!rid) return call.reply.reject(rid.error());
  call.reply.resolve(Json(*rid));
}

std::expected<Image, std::string> decode(const PlatformServices& services,
                                         std::span<const std::uint8_t> bytes) {
  // The header check comes first, so a file that declares more pixels than the limits allow is
  // refused before it is decoded.
  if (auto file = check_image_file(bytes); !file) return std::unexpected(file.error());
  return services.decode_image(bytes);
}

std::expected<Bytes, std::string> read_file(const std::filesystem::path& path) {
  std::error_code error;
  // The size is taken before reading, so a file over 64 MiB is refused without allocating a buffer
  // for it.
  const auto size = std::filesystem::file_size(path, error);
  if (error)
    return std::unexpected("cannot read " + json_quoted(path.string()) + ": " + error.message());
  if (size > kMaxImageFile) {
    return std::unexpected(json_quoted(path.string()) +
                           " is larger than the 64 MiB an image file may be");
  }
  std::ifstream file(path, std::ios::binary);
  // The buffer is sized from the earlier file_size. A short read makes read fail, and the call is
  // rejected.
  Bytes bytes(size);
  if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
    return std::unexpected("cannot read " + json_quoted(path.string()));
  }
  return bytes;
}

void image_new(Invoke& call, FacilityContext& context) {
  const Arguments args = arguments(call);
  auto width = args.id("width");
  if (!width) return call.reply.reject(width.error());
  auto height = args.id("height");
  if (!height) return call.reply.reject(height.error());
  // A size error is reported against "width" even when it is the height that is out of range.
  if (auto size = check_image_size(*width, *height); !size) {
    return call.reply.reject(args.invalid("width", size.error()));
  }
  auto rgba = args.bytes("rgba");
  if (!rgba) return call.reply.reject(rgba.error());
  // This product is reached only after check_image_size has bounded both sides and their product.
  // Example: 2 by 3 needs 24 bytes.
  const auto expected = *width * *height * 4;
  if (rgba->size() != expected) {
    return call.reply.reject(
        args.invalid("rgba", "a " + std::to_string(*width) + " by " + std::to_string(*height) +
                                 " image takes " + std::to_string(expected) +
                                 " bytes (4 a pixel), not " + std::to_string(rgba->size())));
  }
  hand_out(call, context,
           Image{.width = static_cast<int>(*width),
                 .height = static_cast<int>(*height),
                 .rgba = std::move(*rgba)});
}

void image_from_bytes(Invoke& call, FacilityContext& context) {
  // The bytes may be PNG, JPEG or ICO, as check_image_file accepts.
  auto bytes = arguments(call).bytes("bytes");
  if (!bytes) return call.reply.reject(bytes.error());
  hand_out(call, context, decode(context.services, *bytes));
}

void image_from_path(Invoke& call, FacilityContext& context) {
  // The path is opened as given, with no base directory added.
  auto path = arguments(call).text("path");
  if (!path) return call.reply.reject(path.error());
  auto bytes = read_file(*path);
  if (!bytes) return call.reply.reject(bytes.error());
  hand_out(call, context, decode(context.services, *bytes));
}

// A read of an image the page holds.
OperationBody image_read(Json (*read)(const Image&)) {
  // The rid is looked up as an Image under the calling window's label, and the reply is whatever
  // read builds from it.
  return [read](Invoke& call, FacilityContext& context) {
    auto rid = arguments(call).id("rid");
    if (!rid) return call.reply.reject(rid.error());
    auto image = context.resources.get<Image>(context.window.label(), *rid);
    if (!image) return call.reply.reject(image.error());
    call.reply.resolve(read(**image));
  };
}

}  // namespace

Facility image() {
  Facility facility = known("image", {"new", "from_bytes", "from_path", "rgba", "size"});
  offer(facility, "image.new", image_new);
  offer(facility, "image.from_bytes", image_from_bytes);
  offer(facility, "image.from_path", image_from_path);
  offer(facility, "image.rgba", image_read([](const Image& image) { return Json(image.rgba); }));
  offer(facility, "image.size", image_read([](const Image& image) {
          return to_json(Size{.width = image.width, .height = image.height});
        }));
  return facility;
}

}  // namespace shell::facilities
