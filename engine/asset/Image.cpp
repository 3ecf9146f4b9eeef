#include "engine/asset/Image.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstring>

#include "engine/asset/FileUtils.h"
#include "engine/base/Log.h"

namespace engine {
namespace {

bool sizeAcceptable(uint64_t w, uint64_t h, const std::string& name) {
  constexpr uint64_t kMax = Image::kMaxSide;
  if (w == 0 || h == 0 || w > kMax || h > kMax) {
    log("image '%s': unsupported size %llux%llu", name.c_str(), static_cast<unsigned long long>(w),
        static_cast<unsigned long long>(h));
    return false;
  }
  return true;
}

void premultiply(std::vector<uint8_t>& rgba) {
  for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
    const unsigned a = rgba[i + 3];
    if (a == 255) continue;
    for (size_t c = 0; c < 3; ++c) {
      rgba[i + c] = static_cast<uint8_t>((rgba[i + c] * a + 127) / 255);
    }
  }
}

Image decodePng(const uint8_t* data, size_t size, const std::string& name) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    log("image '%s': bad PNG (%s)", name.c_str(), png.message);
    return {};
  }
  if (!sizeAcceptable(png.width, png.height, name)) {
    png_image_free(&png);
    return {};
  }
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = static_cast<int>(png.width);
  image.height = static_cast<int>(png.height);
  image.pixels.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
    log("image '%s': bad PNG (%s)", name.c_str(), png.message);
    png_image_free(&png);
    return {};
  }
  premultiply(image.pixels);
  return image;
}

struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}  // warnings on damaged data are not worth a line each

// Kept free of C++ objects with destructors between setjmp and the calls that may longjmp.
bool decodeJpegInto(const uint8_t* data, size_t size, const std::string& name, Image& image) {
  jpeg_decompress_struct info;
  JpegError err;
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.output_message = jpegOutputMessage;
  if (setjmp(err.jump)) {
    log("image '%s': bad JPEG (%s)", name.c_str(), err.message);
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Before decompression starts: that is where the library takes its own buffers.
  if (!sizeAcceptable(info.image_width, info.image_height, name)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  image.width = static_cast<int>(info.output_width);
  image.height = static_cast<int>(info.output_height);
  image.pixels.resize(static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = image.pixels.data() +
                   static_cast<size_t>(info.output_scanline) * static_cast<size_t>(image.width) * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

Image decodeJpeg(const uint8_t* data, size_t size, const std::string& name) {
  Image image;
  if (!decodeJpegInto(data, size, name, image)) return {};
  return image;  // opaque: already premultiplied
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
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}

std::optional<ImageHeader> sized(ImageFormat format, uint32_t width, uint32_t height) {
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) return std::nullopt;
  return ImageHeader{format, static_cast<int>(width), static_cast<int>(height)};
}

// The first chunk must be IHDR: length, type, then width and height.
std::optional<ImageHeader> pngHeader(const uint8_t* data, size_t size) {
  if (size < 24 || std::memcmp(data + 12, "IHDR", 4) != 0) return std::nullopt;
  return sized(ImageFormat::Png, be32(data + 16), be32(data + 20));
}

// Walks the marker segments up to the first start-of-frame, which holds the size.
std::optional<ImageHeader> jpegHeader(const uint8_t* data, size_t size) {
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
    if (marker == 0xd9 || marker == 0xda || at + 2 > size) return std::nullopt;
    const unsigned length = be16(data + at);
    const bool frame =
        marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
    if (frame) {
      if (length < 7 || at + 7 > size) return std::nullopt;
      return sized(ImageFormat::Jpeg, be16(data + at + 5), be16(data + at + 3));
    }
    if (length < 2) return std::nullopt;
    at += length;
  }
  return std::nullopt;
}

}  // namespace

Image Image::decode(const uint8_t* data, size_t size, const std::string& name) {
  if (isPng(data, size)) return decodePng(data, size, name);
  if (isJpeg(data, size)) return decodeJpeg(data, size, name);
  log("image '%s': not a PNG or JPEG file", name.c_str());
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

}  // namespace engine
