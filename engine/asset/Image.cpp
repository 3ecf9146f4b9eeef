/*
 * Turns PNG or JPEG bytes into premultiplied RGBA pixels, or reads only their size from the
 * header. The signature picks the format, the build's codec decodes to straight alpha, and
 * premultiply finishes the pixels. Failures travel as text in *error, which must not be null in
 * the overloads that take it; the others log instead. The load with limits checks the header
 * between reading the file and decoding it.
 */
#include "engine/asset/Image.h"

#include <cstring>

#include "engine/asset/FileUtils.h"
#include "engine/asset/ImageCodec.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

void premultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c) {
      // Adding 127 rounds to the nearest value: 150 at alpha 100 gives 15127 / 255 = 59, where
      // plain division would give 58.
      rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
  }
}

Image decodeWith(const uint8_t* data, size_t size, ImageFormat format, const std::string& name,
                 std::string* error) {
  Image image;
  std::string why;
  if (!imageCodec().decode(data, size, format, Image::kMaxSide, &image, &why)) {
    *error = "image '" + name + "': " + why;
    return {};
  }
  premultiply(image.pixels);  // opaque JPEG pixels come through unchanged
  return image;
}

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

bool isPng(const uint8_t* data, size_t size) {
  return data && size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
}

bool isJpeg(const uint8_t* data, size_t size) {
  return data && size >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff;
}

unsigned be16(const uint8_t* p) {
  return (unsigned{p[0]} << 8) | p[1];
}

uint32_t be32(const uint8_t* p) {
  // Each byte is widened before the shift, because a plain int would overflow when a first byte of
  // 0x80 or more moves up by 24.
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::optional<ImageHeader> sized(ImageFormat format, uint32_t width, uint32_t height) {
  // PNG sizes are 32-bit unsigned, so a larger value would turn negative as an int and slip under
  // the callers' upper limits.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  return ImageHeader{format, static_cast<int>(width), static_cast<int>(height)};
}

// The first chunk must be IHDR: length, type, then width and height.
std::optional<ImageHeader> pngHeader(const uint8_t* data, size_t size) {
  // After the 8-byte signature come the length at 8, the type at 12, the width at 16 and the
  // height at 20, so 24 bytes are needed.
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  return sized(ImageFormat::Png, be32(data + 16), be32(data + 20));
}

// Walks the marker segments up to the first start-of-frame, which holds the size.
std::optional<ImageHeader> jpegHeader(const uint8_t* data, size_t size) {
  // Starts behind the two-byte start-of-image marker, which isJpeg has already checked.
  size_t at = 2;
  while (at + 1 < size) {
    if (data[at] != 0xff) return std::nullopt;
    const uint8_t marker = data[at + 1];
    if (marker == 0xff) {  // fill byte
      ++at;
      continue;
    }
    at += 2;
    if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd8)) continue;  // no length
    // End of image or start of scan before any frame means that no size will follow.
    if (marker == 0xd9 || marker == 0xda || at + 2 > size) return std::nullopt;
    const unsigned length = be16(data + at);
    // 0xc4, 0xc8 and 0xcc lie in the start-of-frame range but are not frames: Huffman tables, a
    // reserved marker and arithmetic coding tables.
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (length < 7 || at + 7 > size) return std::nullopt;
      // Behind the two length bytes and one precision byte, the height comes before the width.
      return sized(ImageFormat::Jpeg, be16(data + at + 5), be16(data + at + 3));
    }
    if (length < 2) return std::nullopt;
    // The length counts its own two bytes: a segment with its length at 4 and the value 16 puts
    // the next marker at 20.
    at += length;
  }
  return std::nullopt;
}

}  // namespace

Image Image::decode(const uint8_t* data, size_t size, const std::string& name) {
  std::string error;
  Image image = decode(data, size, name, &error);
  // Relies on the other overload leaving the text empty on success.
  if (!error.empty()) warn("%s", error.c_str());
  return image;
}

Image Image::decode(const uint8_t* data, size_t size, const std::string& name, std::string* error) {
  if (isPng(data, size)) return decodeWith(data, size, ImageFormat::Png, name, error);
  if (isJpeg(data, size)) return decodeWith(data, size, ImageFormat::Jpeg, name, error);
  *error = "image '" + name + "': not a PNG or JPEG file";
  return {};
}

std::optional<ImageHeader> Image::readHeader(const uint8_t* data, size_t size) {
  if (isPng(data, size)) return pngHeader(data, size);
  if (isJpeg(data, size)) return jpegHeader(data, size);
  return std::nullopt;
}

Image Image::load(const std::string& file) {
  const std::vector<uint8_t> bytes = FileUtils::getInstance().readBytes(file);
  if (bytes.empty()) return {};  // readBytes has logged
  return decode(bytes.data(), bytes.size(), file);
}

Image Image::load(const std::string& file, std::string* error) {
  return load(file, error, kMaxSide, kMaxSide);
}

Image Image::load(const std::string& file, std::string* error, int maxWidth, int maxHeight) {
  std::vector<uint8_t> bytes;
  if (!FileUtils::getInstance().readBytes(file, bytes, error)) return {};
  const std::optional<ImageHeader> header = readHeader(bytes.data(), bytes.size());
  // An unreadable header is let through, and decode then reports what is wrong. Limits above
  // kMaxSide do not raise the side limit passed to the codec.
  if (header && (header->width > maxWidth || header->height > maxHeight)) {
    *error = "image '" + file + "': " + std::to_string(header->width) + "x" +
             std::to_string(header->height) + " is larger than the " + std::to_string(maxWidth) +
             "x" + std::to_string(maxHeight) + " allowed";
    return {};
  }
  return decode(bytes.data(), bytes.size(), file, error);
}

}  // namespace engine
