// Decoding a 1024 x 768 picture from memory into a ZBitmap (PNG, RGBA, and
// JPEG, 4:2:0 at quality 90) against libpng and libjpeg-turbo decoding the
// same bytes into a plain buffer with the same output layout. Run with
// --benchmark_enable_random_interleaving=true --benchmark_repetitions=N so
// that both sides alternate; compare the medians. Pixels per second.
#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <png.h>

#include <string>
#include <vector>

#include "data/ZMemoryStream.h"
#include "graphics/ZBitmap.h"

namespace {

constexpr int Width = 1024;
constexpr int Height = 768;

uint8_t Sample(int x, int y, int c) {
  // Gradients with some texture: compresses like a skin image, not like noise.
  const int v = c == 0 ? x * 255 / Width : c == 1 ? y * 255 / Height : ((x / 8 + y / 8) & 1) * 120 + (x * y) % 17;
  return uint8_t(v);
}

void PngAppend(png_structp png, png_bytep data, png_size_t n) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}
void PngNoFlush(png_structp) {}

const std::string& PngFile() {
  static const std::string file = [] {
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) std::abort();
    png_set_write_fn(png, &out, PngAppend, PngNoFlush);
    png_set_IHDR(png, info, Width, Height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<uint8_t> row(Width * 4);
    for (int y = 0; y < Height; ++y) {
      for (int x = 0; x < Width; ++x)
        for (int c = 0; c < 4; ++c) row[x * 4 + c] = c == 3 ? uint8_t(255 - (x & 63)) : Sample(x, y, c);
      png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
  }();
  return file;
}

const std::string& JpegFile() {
  static const std::string file = [] {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr errors;
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = Width;
    cinfo.image_height = Height;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> row(Width * 3);
    while (cinfo.next_scanline < cinfo.image_height) {
      for (int x = 0; x < Width; ++x)
        for (int c = 0; c < 3; ++c) row[x * 3 + c] = Sample(x, int(cinfo.next_scanline), c);
      JSAMPROW p = row.data();
      jpeg_write_scanlines(&cinfo, &p, 1);
    }
    jpeg_finish_compress(&cinfo);
    std::string out(reinterpret_cast<const char*>(buffer), size);
    jpeg_destroy_compress(&cinfo);
    std::free(buffer);
    return out;
  }();
  return file;
}

struct MemoryReader {
  const std::string* Bytes;
  size_t Position;
};

void PngRead(png_structp png, png_bytep data, png_size_t n) {
  MemoryReader* r = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (r->Position + n > r->Bytes->size()) png_error(png, "short");
  std::memcpy(data, r->Bytes->data() + r->Position, n);
  r->Position += n;
}

// libpng into a plain buffer: header, the same RGBA layout, row by row.
void DecodePngPlain(const std::string& file, std::vector<uint8_t>& pixels) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{&file, 0};
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_read_fn(png, &reader, PngRead);
  png_read_info(png, info);
  png_read_update_info(png, info);
  const png_uint_32 h = png_get_image_height(png, info);
  const size_t stride = png_get_rowbytes(png, info);
  pixels.resize(stride * h);
  for (png_uint_32 y = 0; y < h; ++y) png_read_row(png, pixels.data() + y * stride, nullptr);
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
}

// libjpeg-turbo into a plain buffer of R, G, B, 255 pixels.
void DecodeJpegPlain(const std::string& file, std::vector<uint8_t>& pixels) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&cinfo);
  const size_t stride = size_t(cinfo.output_width) * 4;
  pixels.resize(stride * cinfo.output_height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = pixels.data() + stride * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &p, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

template <class Decode>
void Run(benchmark::State& state, Decode&& decode) {
  for (auto _ : state) decode();
  state.SetItemsProcessed(int64_t(state.iterations()) * Width * Height);
}

void BM_PngBitmap(benchmark::State& state) {
  const std::string& file = PngFile();
  Run(state, [&] {
    ZMemoryStream stream;
    stream.Attach(const_cast<char*>(file.data()), int64(file.size()));
    ZBitmap bitmap;
    bitmap.LoadPNG(stream);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  });
}
void BM_PngLibpng(benchmark::State& state) {
  const std::string& file = PngFile();
  Run(state, [&] {
    std::vector<uint8_t> pixels;
    DecodePngPlain(file, pixels);
    benchmark::DoNotOptimize(pixels.data());
  });
}
void BM_JpegBitmap(benchmark::State& state) {
  const std::string& file = JpegFile();
  Run(state, [&] {
    ZMemoryStream stream;
    stream.Attach(const_cast<char*>(file.data()), int64(file.size()));
    ZBitmap bitmap;
    bitmap.LoadJPG(stream);
    benchmark::DoNotOptimize(bitmap.GetPixels());
  });
}
void BM_JpegLibjpeg(benchmark::State& state) {
  const std::string& file = JpegFile();
  Run(state, [&] {
    std::vector<uint8_t> pixels;
    DecodeJpegPlain(file, pixels);
    benchmark::DoNotOptimize(pixels.data());
  });
}

BENCHMARK(BM_PngBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PngLibpng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegBitmap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JpegLibjpeg)->Unit(benchmark::kMillisecond);

}  // namespace
