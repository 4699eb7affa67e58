#pragma once
// Writes JPEG files with libjpeg for tests that read them (RGB or grey,
// baseline or progressive, any sampling) and decodes files with libjpeg
// directly, as the reference the bitmap reader must match.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <string>
#include <vector>

struct ZJpegImage {
  int Width = 0;
  int Height = 0;
  bool Grey = false;
  bool Progressive = false;
  int Quality = 90;
  int SamplingH = 2;  // of the first component: 2 x 2 is 4:2:0
  int SamplingV = 2;
  std::vector<uint8_t> Samples;  // rows of RGB (or grey) samples
};

namespace ZJpegTestDetail {
// Test errors end the test program; the test images are always valid.
inline void Fail(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  cinfo->err->format_message(cinfo, text);
  std::fprintf(stderr, "libjpeg in a test helper: %s\n", text);
  std::abort();
}
}  // namespace ZJpegTestDetail

inline std::string ZWriteJpeg(const ZJpegImage& image) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = ZJpegTestDetail::Fail;
  jpeg_create_compress(&cinfo);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&cinfo, &buffer, &size);
  cinfo.image_width = JDIMENSION(image.Width);
  cinfo.image_height = JDIMENSION(image.Height);
  cinfo.input_components = image.Grey ? 1 : 3;
  cinfo.in_color_space = image.Grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, image.Quality, TRUE);
  if (!image.Grey) {
    cinfo.comp_info[0].h_samp_factor = image.SamplingH;
    cinfo.comp_info[0].v_samp_factor = image.SamplingV;
  }
  if (image.Progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = size_t(image.Width) * (image.Grey ? 1 : 3);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(image.Samples.data() + stride * cinfo.next_scanline);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  std::string out(reinterpret_cast<const char*>(buffer), size);
  jpeg_destroy_compress(&cinfo);
  std::free(buffer);
  return out;
}

// libjpeg's own RGB decoding of a valid file, as 0xRRGGBBFF words.
inline std::vector<uint32_t> ZDecodeJpegWords(const std::string& file, int* width = nullptr, int* height = nullptr) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr errors;
  cinfo.err = jpeg_std_error(&errors);
  errors.error_exit = ZJpegTestDetail::Fail;
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(file.data()), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&cinfo);
  std::vector<uint8_t> row(size_t(cinfo.output_width) * 3);
  std::vector<uint32_t> words;
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW p = row.data();
    jpeg_read_scanlines(&cinfo, &p, 1);
    for (size_t x = 0; x < cinfo.output_width; ++x)
      words.push_back(uint32_t(row[3 * x]) << 24 | uint32_t(row[3 * x + 1]) << 16 | uint32_t(row[3 * x + 2]) << 8 | 0xFF);
  }
  if (width) *width = int(cinfo.output_width);
  if (height) *height = int(cinfo.output_height);
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return words;
}

// A picture with smooth gradients and some detail.
inline ZJpegImage ZJpegPattern(int width, int height, bool grey) {
  ZJpegImage image;
  image.Width = width;
  image.Height = height;
  image.Grey = grey;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      image.Samples.push_back(uint8_t(x * 255 / (width > 1 ? width - 1 : 1)));
      if (grey) continue;
      image.Samples.push_back(uint8_t(y * 255 / (height > 1 ? height - 1 : 1)));
      image.Samples.push_back(uint8_t(((x / 4 + y / 4) & 1) ? 200 : 40));
    }
  return image;
}
