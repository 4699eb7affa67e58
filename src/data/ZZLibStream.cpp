#include "data/ZZLibStream.h"

#include <zlib.h>

#include <algorithm>
#include <memory>

#include "core/ZException.h"
#include "dsp/kernels/ZArrayCypher.h"

namespace {

// The libraries count in 32-bit units: larger calls go in pieces.
constexpr int64 LargestPiece = int64(1) << 30;

[[noreturn]] void RaiseZLib(const ZStringT<60>& message, int code) { throw ZException("", message, code); }

}  // namespace

int ZCompressionLevel(int quality) { return int(std::clamp<int64>((int64(quality) - 1) / 10, 0, 9)); }

// --- The shared part --------------------------------------------------------------

namespace ZPrivate {

void ZCompressionStream::Release() noexcept {
  End();
  Target = nullptr;
}

void ZCompressionStream::Close() {
  if (!Target) return;
  if (Compressing && HasState()) RaiseZLib(ZStringT<60>(NotTerminated), ZException::CodeReadWrite);
  End();
  Target = nullptr;
}

void ZCompressionStream::Reset(ZStream* target, bool compress, int quality) {
  Close();
  Compressing = compress;
  Target = target;
  Position = 0;
  EndReached = false;
  OnReset();
  if (target && !Begin(compress, ZCompressionLevel(quality)))
    RaiseZLib(compress ? "Could not initialize deflating." : "Could not initialize inflating.", ZException::CodeOpen);
}

void ZCompressionStream::CheckBound() const {
  if (!HasState()) RaiseZLib(ZStringT<60>(NotInitialized), ZException::CodeNotInitialized);
}

void ZCompressionStream::EmitOutput() {
  const int n = OutputCapacity - int(GetOutputLeft());
  if (n <= 0) return;
  PassCompressed(OutputArea, n);
  Target->Write(OutputArea, n);
}

void ZCompressionStream::Write(const void* data, int64 count) {
  if (count <= 0) return;
  if (Target && !Compressing) {
    ZStream::Write(data, count);
    return;
  }
  CheckBound();
  auto* in = static_cast<uint8*>(const_cast<void*>(data));
  for (int64 left = count; left > 0;) {
    const int64 piece = std::min(left, LargestPiece);
    SetInput(in, uint32(piece));
    do {
      SetOutput(OutputArea, uint32(OutputCapacity));
      if (Compress(false) == Step::Failed) RaiseZLib("Data could not be compressed.", ZException::CodeReadWrite);
      EmitOutput();
    } while (GetInputLeft() > 0 || GetOutputLeft() == 0);
    in += piece;
    left -= piece;
  }
  Position += count;
}

void ZCompressionStream::Finalize() {
  if (!Compressing || !HasState()) return;
  SetInput(nullptr, 0);
  Step step;
  do {
    SetOutput(OutputArea, uint32(OutputCapacity));
    step = Compress(true);
    if (step == Step::Failed) RaiseZLib("Data could not be compressed.", ZException::CodeGeneral);
    EmitOutput();
  } while (step != Step::End);
  End();
}

int64 ZCompressionStream::Read(void* data, int64 count) {
  if (count <= 0 || EndReached) return 0;
  if (Target && Compressing) return ZStream::Read(data, count);
  CheckBound();
  auto* out = static_cast<uint8*>(data);
  for (int64 left = count; left > 0;) {
    const int64 piece = std::min(left, LargestPiece);
    SetOutput(out, uint32(piece));
    do {
      if (GetInputLeft() == 0) {
        const int64 got = Target->Read(InputArea, InputCapacity);
        // The source ended before the compressed data did.
        if (got <= 0) RaiseZLib("Source compressed stream has invalid content.", ZException::CodeGeneral);
        const int n = int(std::min<int64>(got, InputCapacity));
        PassCompressed(InputArea, n);
        SetInput(InputArea, uint32(n));
      }
      const Step step = Decompress();
      if (step == Step::End) {
        const int64 delivered = count - left + piece - GetOutputLeft();
        Position += delivered;
        EndReached = true;
        return delivered;
      }
      if (step == Step::Failed) RaiseZLib("Source compressed stream has invalid content.", ZException::CodeReadWrite);
    } while (GetOutputLeft() > 0);
    out += piece;
    left -= piece;
  }
  Position += count;
  return count;
}

void ZCompressionStream::Flush() {
  if (!Target) RaiseZLib(ZStringT<60>(NotInitialized), ZException::CodeNotInitialized);
  Target->Flush();
}

}  // namespace ZPrivate

// --- zlib -----------------------------------------------------------------------------

struct ZZLibStream::LibraryState {
  z_stream Stream{};
  bool Compressing;
  // The input area while inflating (heap memory: streams live on stacks).
  std::unique_ptr<uint8[]> Input;
};

ZZLibStream::ZZLibStream()
    : ZCompressionStream(Input, AreaSize, Output, AreaSize, "ZLIB stream has not been terminated.",
                         "ZLIB stream has not been initialized.") {}

ZZLibStream::~ZZLibStream() { Release(); }

bool ZZLibStream::Begin(bool compress, int level) {
  auto state = std::make_unique<LibraryState>();
  state->Compressing = compress;
  if (!compress) state->Input.reset(new uint8[InflateInputSize]);
  const int result = compress ? deflateInit(&state->Stream, level) : inflateInit(&state->Stream);
  if (result != Z_OK) return false;
  State = state.release();
  if (!compress) SetInputArea(State->Input.get(), InflateInputSize);
  return true;
}

void ZZLibStream::End() noexcept {
  if (!State) return;
  if (State->Compressing)
    deflateEnd(&State->Stream);
  else
    inflateEnd(&State->Stream);
  SetInputArea(Input, AreaSize);
  delete State;
  State = nullptr;
}

void ZZLibStream::SetInput(uint8* data, uint32 count) {
  State->Stream.next_in = data;
  State->Stream.avail_in = count;
}

uint32 ZZLibStream::GetInputLeft() const { return State->Stream.avail_in; }

void ZZLibStream::SetOutput(uint8* data, uint32 count) {
  State->Stream.next_out = data;
  State->Stream.avail_out = count;
}

uint32 ZZLibStream::GetOutputLeft() const { return State->Stream.avail_out; }

ZZLibStream::Step ZZLibStream::Compress(bool finish) {
  const int result = deflate(&State->Stream, finish ? Z_FINISH : Z_NO_FLUSH);
  if (result == Z_STREAM_END) return Step::End;
  return result == Z_STREAM_ERROR ? Step::Failed : Step::More;
}

ZZLibStream::Step ZZLibStream::Decompress() {
  const int result = inflate(&State->Stream, Z_SYNC_FLUSH);
  if (result == Z_STREAM_END) return Step::End;
  if (result == Z_OK) return Step::More;
  // Only a lack of input lets it go on; a dictionary request, damaged data
  // or no memory end the reading.
  return result == Z_BUF_ERROR && State->Stream.avail_in == 0 ? Step::More : Step::Failed;
}

void ZZLibStream::PassCompressed(uint8* data, int count) {
  if (Scramble) ZArray_ZCypherPtr(data, count, Key);
}
