// JPEG reading over libjpeg-turbo.
//
// libjpeg reports fatal errors through ZJPEGErrorHandler, which must not
// return. It formats the decoder's message and long-jumps back to
// RunJpegStep, whose frame and the frames it jumps over (libjpeg's C code,
// the source callbacks and the steps below) own nothing; the ZException is
// thrown once the step has returned. Stream failures inside the source
// callbacks are kept and rethrown the same way.
//
// Work is bounded: images above ZBitmap::MaxPixelCount pixels are refused
// before decoding starts, the decoder's memory is capped, and a progressive
// file may have at most MaxScans scans.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <jpeglib.h>
#include <jerror.h>

#include "core/ZException.h"
#include "core/ZStringFormatter.h"
#include "data/ZStream.h"
#include "graphics/ZBitmap.h"

namespace {

constexpr int SourceBufferSize = 4096;
constexpr int MaxScans = 500;
constexpr long MaxDecoderMemory = 512L << 20;

struct JpegErrorManager {
  jpeg_error_mgr Base;
  jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX];
};

// What went wrong outside libjpeg: a stream's exception, kept for rethrowing.
struct JpegFailure {
  bool StreamFailed = false;
  ZException Error{"", ""};
};

struct JpegSource {
  jpeg_source_mgr Base;
  ZStream* Stream;
  JOCTET* Buffer;
  boolean StartOfFile;
  JpegFailure* Failure;
};

extern "C" {

void ZJPEGErrorHandler(j_common_ptr cinfo) {
  JpegErrorManager* errors = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  errors->Base.format_message(cinfo, errors->Message);
  std::longjmp(errors->Jump, 1);
}

// Warnings (a premature end, for one) are not printed.
void ZJPEGOutputMessage(j_common_ptr) {}

void ZJPEGProgress(j_common_ptr cinfo) {
  if (cinfo->is_decompressor && reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > MaxScans) {
    std::snprintf(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Message, JMSG_LENGTH_MAX,
                  "More than %d scans.", MaxScans);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Jump, 1);
  }
}

void zjpeg_init_source(j_decompress_ptr cinfo) {
  reinterpret_cast<JpegSource*>(cinfo->src)->StartOfFile = TRUE;
}

boolean zjpeg_fill_input_buffer(j_decompress_ptr cinfo) {
  JpegSource* source = reinterpret_cast<JpegSource*>(cinfo->src);
  int64 got = 0;
  bool failed = false;
  try {
    got = source->Stream->Read(source->Buffer, SourceBufferSize);
  } catch (const ZException& e) {
    source->Failure->StreamFailed = true;
    source->Failure->Error = e;
    failed = true;
  } catch (...) {
    failed = true;
  }
  if (failed) ERREXIT(cinfo, JERR_FILE_READ);
  if (got <= 0) {
    if (source->StartOfFile) ERREXIT(cinfo, JERR_INPUT_EMPTY);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    source->Buffer[0] = JOCTET(0xFF);
    source->Buffer[1] = JOCTET(JPEG_EOI);
    got = 2;
  }
  source->Base.next_input_byte = source->Buffer;
  source->Base.bytes_in_buffer = size_t(got);
  source->StartOfFile = FALSE;
  return TRUE;
}

void zjpeg_skip_input_data(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* source = cinfo->src;
  while (count > long(source->bytes_in_buffer)) {
    count -= long(source->bytes_in_buffer);
    zjpeg_fill_input_buffer(cinfo);
  }
  source->next_input_byte += count;
  source->bytes_in_buffer -= size_t(count);
}

boolean zresync_to_restart(j_decompress_ptr cinfo, int desired) { return jpeg_resync_to_restart(cinfo, desired); }

void zjpeg_term_source(j_decompress_ptr) {}

}  // extern "C"

// Runs one decoder step with the error jump target set; false when the
// decoder reported an error.
template <class Argument>
bool RunJpegStep(void (*step)(j_decompress_ptr, Argument*), j_decompress_ptr cinfo, Argument* argument) {
  if (setjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->Jump)) return false;
  step(cinfo, argument);
  return true;
}

void JpegCreate(j_decompress_ptr cinfo, ZStream* stream) {
  jpeg_create_decompress(cinfo);
  cinfo->mem->max_memory_to_use = MaxDecoderMemory;
  JpegSource* source = static_cast<JpegSource*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(JpegSource)));
  source->Buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, SourceBufferSize));
  source->Stream = stream;
  source->StartOfFile = TRUE;
  source->Failure = nullptr;
  source->Base.init_source = zjpeg_init_source;
  source->Base.fill_input_buffer = zjpeg_fill_input_buffer;
  source->Base.skip_input_data = zjpeg_skip_input_data;
  source->Base.resync_to_restart = zresync_to_restart;
  source->Base.term_source = zjpeg_term_source;
  source->Base.bytes_in_buffer = 0;
  source->Base.next_input_byte = nullptr;
  cinfo->src = &source->Base;
}

void JpegReadHeader(j_decompress_ptr cinfo, int*) { jpeg_read_header(cinfo, TRUE); }

// R, G, B and a filler byte 255 per pixel, straight into the bitmap's rows.
void JpegStart(j_decompress_ptr cinfo, int*) {
  cinfo->out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(cinfo);
}

struct JpegRows {
  uint8* First;
  size_t Stride;
};

void JpegReadRows(j_decompress_ptr cinfo, JpegRows* rows) {
  while (cinfo->output_scanline < cinfo->output_height) {
    JSAMPROW row = rows->First + rows->Stride * cinfo->output_scanline;
    jpeg_read_scanlines(cinfo, &row, 1);
  }
}

void JpegFinish(j_decompress_ptr cinfo, int*) { jpeg_finish_decompress(cinfo); }

// Owns the decompressor.
struct JpegDecoder {
  jpeg_decompress_struct Info;
  JpegErrorManager Errors;
  jpeg_progress_mgr Progress;
  bool Created = false;
  ~JpegDecoder() {
    if (Created) jpeg_destroy_decompress(&Info);
  }
};

}  // namespace

void ZBitmap::LoadJPG(ZStream& stream) {
  Clear();
  JpegDecoder decoder;
  JpegFailure failure;
  std::memset(&decoder.Info, 0, sizeof decoder.Info);
  decoder.Info.err = jpeg_std_error(&decoder.Errors.Base);
  decoder.Errors.Base.error_exit = ZJPEGErrorHandler;
  decoder.Errors.Base.output_message = ZJPEGOutputMessage;
  decoder.Errors.Message[0] = 0;
  const auto fail = [&]() -> ZException {
    if (failure.StreamFailed) return failure.Error;
    return ZException("", ZStringFormatter("Error loading JPEG file - {0}").arg(ZStringT<60>(decoder.Errors.Message)).GetString());
  };
  if (!RunJpegStep(JpegCreate, &decoder.Info, &stream)) throw fail();
  decoder.Created = true;
  reinterpret_cast<JpegSource*>(decoder.Info.src)->Failure = &failure;
  decoder.Progress.progress_monitor = ZJPEGProgress;
  decoder.Info.progress = &decoder.Progress;

  int unused = 0;
  if (!RunJpegStep(JpegReadHeader, &decoder.Info, &unused)) throw fail();
  if (int64(decoder.Info.image_width) * decoder.Info.image_height > MaxPixelCount)
    throw ZException("", "Image is too large.");
  if (!RunJpegStep(JpegStart, &decoder.Info, &unused)) throw fail();
  Create(ZVector2DT<int>(int(decoder.Info.output_width), int(decoder.Info.output_height)));
  if (!GetPixels()) throw ZException("", ZStringT<60>("Error loading JPEG file - Empty image."));
  JpegRows rows{reinterpret_cast<uint8*>(GetPixels()), size_t(Size.x) * 4};
  if (!RunJpegStep(JpegReadRows, &decoder.Info, &rows)) throw fail();
  if (!RunJpegStep(JpegFinish, &decoder.Info, &unused)) throw fail();
}
