/*
 * Decodes PNG and JPEG to straight RGBA8 and encodes PNG, offered as a table of functions. Both
 * decoders read the header first and check the size before allocating pixels, then write straight
 * into the image's buffer. The libraries report errors differently: libpng's simplified API
 * returns zero and leaves a message, while libjpeg calls a handler that must not return, so that
 * path jumps back into decodeJpeg().
 */
#include "engine/asset/libpng/LibpngImageCodec.h"

#include <png.h>
// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>
#include <cstdio>

#include <csetjmp>
#include <cstring>

namespace engine {
namespace {

// Takes 64-bit values so that the unsigned sizes of both libraries are compared without being
// narrowed first.
bool sizeAcceptable(uint64_t w, uint64_t h, int maxSide, std::string* error) {
  const auto max = static_cast<uint64_t>(maxSide);
  if (w == 0 || h == 0 || w > max || h > max) {
    *error = "unsupported size " + std::to_string(w) + "x" + std::to_string(h);
    return false;
  }
  return true;
}

bool decodePng(const uint8_t* data, size_t size, int maxSide, Image* out, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  // libpng refuses a png_image whose version is not set, and expects the other fields to start at
  // zero.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) {
    *error = std::string("bad PNG (") + png.message + ")";
    return false;
  }
  if (!sizeAcceptable(png.width, png.height, maxSide, error)) {
    // After a successful begin, the read state belongs to us until finish_read, so leaving early
    // must free it.
    png_image_free(&png);
    return false;
  }
  // Must be set before PNG_IMAGE_SIZE, which works out the bytes from it. libpng converts palette,
  // grey and 16-bit pictures to this layout.
  png.format = PNG_FORMAT_RGBA;
  out->width = static_cast<int>(png.width);
  out->height = static_cast<int>(png.height);
  out->pixels.resize(PNG_IMAGE_SIZE(png));
  // A row stride of 0 means tightly packed rows from the top; no background colour is needed
  // because alpha is kept.
  if (!png_image_finish_read(&png, nullptr, out->pixels.data(), 0, nullptr)) {
    *error = std::string("bad PNG (") + png.message + ")";
    png_image_free(&png);
    return false;
  }
  return true;
}

// `mgr` has to stay the first member: libjpeg holds a pointer to it, and jpegErrorExit() casts
// that back to the whole struct.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return. The message is formatted before the jump,
// while the decoder's state is still there.
void jpegErrorExit(j_common_ptr info) {
  auto* err = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, err->message);
  std::longjmp(err->jump, 1);
}

void jpegOutputMessage(j_common_ptr) {}  // warnings on damaged data are not worth a line each

// Kept free of C++ objects with destructors between setjmp and the calls that may longjmp.
bool decodeJpeg(const uint8_t* data, size_t size, int maxSide, Image* image, std::string* error) {
  jpeg_decompress_struct info;
  JpegError err;
  // The error manager goes in before jpeg_create_decompress(), which can itself report an error.
  info.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = jpegErrorExit;
  err.mgr.output_message = jpegOutputMessage;
  // Zero on the direct call; a libjpeg error comes back here with 1. Must come before the first
  // call that can fail, or the jump would have no valid target.
  if (setjmp(err.jump)) {
    *error = std::string("bad JPEG (") + err.message + ")";
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
  jpeg_read_header(&info, TRUE);
  // Before decompression starts: that is where the library takes its own buffers.
  if (!sizeAcceptable(info.image_width, info.image_height, maxSide, error)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // Goes between reading the header and starting, where libjpeg accepts output settings. This
  // libjpeg-turbo colour space adds an opaque alpha byte, so no separate expansion from RGB is
  // needed.
  info.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&info);
  image->width = static_cast<int>(info.output_width);
  image->height = static_cast<int>(info.output_height);
  image->pixels.resize(static_cast<size_t>(image->width) * static_cast<size_t>(image->height) * 4);
  while (info.output_scanline < info.output_height) {
    // output_scanline is advanced by the library with each row read. At width 100, row 2 starts at
    // byte 800.
    JSAMPROW row = image->pixels.data() + static_cast<size_t>(info.output_scanline) *
                                              static_cast<size_t>(image->width) * 4;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  return true;
}

bool decode(const uint8_t* data, size_t size, ImageFormat format, int maxSide, Image* out,
            std::string* error) {
  return format == ImageFormat::Png ? decodePng(data, size, maxSide, out, error)
                                    : decodeJpeg(data, size, maxSide, out, error);
}

bool encodePng(const Image& straight, std::vector<uint8_t>* out, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(straight.width);
  png.height = static_cast<png_uint_32>(straight.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer this call just works out the size needed; the second call below does the
  // writing.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, straight.pixels.data(), 0, nullptr)) {
    *error = png.message;
    return false;
  }
  out->resize(size);
  if (!png_image_write_to_memory(&png, out->data(), &size, 0, straight.pixels.data(), 0, nullptr)) {
    *error = png.message;
    return false;
  }
  // The second call sets `size` to the bytes really written, so anything beyond them is cut off.
  out->resize(size);
  return true;
}

}  // namespace

const ImageCodec& libpngImageCodec() {
  static const ImageCodec codec{"libpng", decode, encodePng};
  return codec;
}

}  // namespace engine
