/*
 * Encodes an RGB picture as a PNG in memory through libpng. EncodePng checks the sides and the
 * byte count first, so that WritePng can step through the rows without checking bounds. libpng
 * passes output and errors to callbacks that share one Sink, and an error jumps back into
 * WritePng, which frees libpng's structures and reports failure.
 */
#include "views/screenpng.h"

#include <png.h>

#include <csetjmp>
#include <new>

namespace views {

namespace {

constexpr int largestSide = 65535;

// Where libpng's callbacks put what they produce. It lives outside the frame
// that calls setjmp, so that a longjmp out of libpng skips no destructor.
struct Sink {
  std::vector<uint8_t> bytes;
  std::string error;
};

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  bool stored = true;
  try {
    sink->bytes.insert(sink->bytes.end(), data, data + length);
  } catch (const std::bad_alloc&) {
    stored = false;
  }
  // Raised after the handler has ended: png_error leaves by longjmp, and jumping out of a catch
  // block would skip the end of the exception's handling.
  if (!stored) png_error(png, "out of memory for the PNG bytes");
}

// Given no flush function, libpng would use its own, which takes the io pointer for a FILE; here
// that pointer is a Sink.
void FlushNothing(png_structp) {}

void KeepError(png_structp png, png_const_charp message) {
  Sink* sink = static_cast<Sink*>(png_get_error_ptr(png));
  if (sink->error.empty()) sink->error = std::string("libpng: ") + message;
  // libpng requires that an error handler does not return to it.
  png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Only trivially destructible objects in here: libpng leaves it by longjmp.
bool WritePng(const Picture& picture, Sink& sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, KeepError, IgnoreWarning);
  if (png == nullptr) {
    sink.error = "libpng: cannot create a write structure";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    sink.error = "libpng: cannot create an info structure";
    return false;
  }
  // Both pointers are set before this point and not changed after it, so they still hold their
  // values when a longjmp lands here.
  if (setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, &sink, AppendBytes, FlushNothing);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  const std::size_t rowBytes = static_cast<std::size_t>(picture.width) * 3;
  for (int y = 0; y < picture.height; ++y) {
    // libpng only reads the row, whatever its signature says.
    png_write_row(png, const_cast<png_bytep>(picture.rgb.data() + static_cast<std::size_t>(y) * rowBytes));
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

PngBytes EncodePng(const Picture& picture) {
  if (picture.width <= 0 || picture.height <= 0 || picture.width > largestSide || picture.height > largestSide) {
    return {{},
            "a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) +
                " pixels cannot be a PNG"};
  }
  const std::size_t wanted = static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3;
  if (picture.rgb.size() != wanted) {
    return {{},
            "a picture of " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " pixels holds " +
                std::to_string(picture.rgb.size()) + " colour bytes, not " + std::to_string(wanted)};
  }
  Sink sink;
  if (!WritePng(picture, sink)) {
    // An empty error means success to the caller, so a failure must carry some text.
    if (sink.error.empty()) sink.error = "libpng failed";
    return {{}, sink.error};
  }
  return {std::move(sink.bytes), ""};
}

}  // namespace views
