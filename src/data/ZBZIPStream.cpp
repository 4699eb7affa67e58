#include <bzlib.h>

#include "data/ZZLibStream.h"

// The library calls this hook on an internal error when it is built without
// standard I/O; the library shipped with the system reports such errors
// itself and never calls it.
extern "C" void bz_internal_error(int) {}

namespace {

constexpr int WorkFactor = 30;

}  // namespace

struct ZBZIPStream::LibraryState {
  bz_stream Stream{};
  bool Compressing;
};

ZBZIPStream::ZBZIPStream()
    : ZCompressionStream(Input, InputSize, Output, OutputSize, "BZIP2 stream has not been terminated.",
                         "BZIP2 stream has not been initialized.") {}

ZBZIPStream::~ZBZIPStream() { Release(); }

bool ZBZIPStream::Begin(bool compress, int level) {
  auto* state = new LibraryState{};
  state->Compressing = compress;
  const int result = compress ? BZ2_bzCompressInit(&state->Stream, level, 0, WorkFactor)
                              : BZ2_bzDecompressInit(&state->Stream, 0, 0);
  if (result != BZ_OK) {
    delete state;
    return false;
  }
  State = state;
  return true;
}

void ZBZIPStream::End() noexcept {
  if (!State) return;
  if (State->Compressing)
    BZ2_bzCompressEnd(&State->Stream);
  else
    BZ2_bzDecompressEnd(&State->Stream);
  delete State;
  State = nullptr;
}

void ZBZIPStream::SetInput(uint8* data, uint32 count) {
  State->Stream.next_in = reinterpret_cast<char*>(data);
  State->Stream.avail_in = count;
}

uint32 ZBZIPStream::GetInputLeft() const { return State->Stream.avail_in; }

void ZBZIPStream::SetOutput(uint8* data, uint32 count) {
  State->Stream.next_out = reinterpret_cast<char*>(data);
  State->Stream.avail_out = count;
}

uint32 ZBZIPStream::GetOutputLeft() const { return State->Stream.avail_out; }

ZBZIPStream::Step ZBZIPStream::Compress(bool finish) {
  const int result = BZ2_bzCompress(&State->Stream, finish ? BZ_FINISH : BZ_RUN);
  if (result == BZ_STREAM_END) return Step::End;
  return result < 0 ? Step::Failed : Step::More;
}

ZBZIPStream::Step ZBZIPStream::Decompress() {
  const int result = BZ2_bzDecompress(&State->Stream);
  if (result == BZ_STREAM_END) return Step::End;
  return result == BZ_OK ? Step::More : Step::Failed;
}
