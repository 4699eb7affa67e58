// Small compressed documents of very many empty items ("<b/>" text, on one
// line or a line per item, and the same items as ZBX) of 16 MiB, 64 MiB and
// 1 GiB inflated: each load runs in a fresh child process, which reports
// whether it built the tree (1) or stopped with "The document is too large."
// (0; anything else -1), its time and its peak resident memory. A load must
// end either way within 5 s and 1 GB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <map>
#include <string>

#include "core/ZException.h"
#include "data/ZMemoryStream.h"
#include "data/ZXmlItem.h"

namespace {

// zlib data of head, then piece repeated to size bytes in all, then tail.
std::string Deflated(const std::string& head, const std::string& piece, int64 size, const std::string& tail) {
  z_stream z{};
  deflateInit(&z, 6);
  std::string out;
  char chunk[1 << 16];
  auto feed = [&](const std::string& bytes, int flush) {
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(bytes.size());
    do {
      z.next_out = reinterpret_cast<Bytef*>(chunk);
      z.avail_out = sizeof chunk;
      deflate(&z, flush);
      out.append(chunk, sizeof chunk - z.avail_out);
    } while (z.avail_out == 0 || z.avail_in > 0);
  };
  feed(head, Z_NO_FLUSH);
  std::string block;
  while (block.size() < (1u << 20)) block += piece;
  block.resize(block.size() / piece.size() * piece.size());
  for (int64 left = size - int64(head.size() + tail.size()); left > 0;) {
    const int64 n = std::min<int64>(left, int64(block.size())) / int64(piece.size()) * int64(piece.size());
    if (n <= 0) break;
    feed(n == int64(block.size()) ? block : block.substr(0, size_t(n)), Z_NO_FLUSH);
    left -= n;
  }
  feed(tail, Z_FINISH);
  deflateEnd(&z);
  return out;
}

const std::string& Bomb(int form, int64 size) {
  static std::map<std::pair<int, int64>, std::string> bombs;
  std::string& bomb = bombs[{form, size}];
  if (bomb.empty()) {
    const std::string head = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>";
    if (form == 0) bomb = Deflated(head, "<b/>", size, "</r>\n");
    if (form == 1) bomb = Deflated(head + "\n", "<b/>\n", size, "</r>\n");
    if (form == 2) bomb = Deflated(std::string("\0ZBXXr\0", 7), std::string("Xb\0/", 4), size, "~");
  }
  return bomb;
}

void BM_DocumentBomb(benchmark::State& state) {
  const int form = int(state.range(0));
  const int64 size = state.range(1) << 20;
  const std::string& bomb = Bomb(form, size);
  double seconds = 0, peak = 0, outcome = -1;
  for (auto _ : state) {
    int pipes[2];
    if (pipe(pipes) != 0) break;
    const pid_t child = fork();
    if (child == 0) {
      close(pipes[0]);
      const auto start = std::chrono::steady_clock::now();
      double result = -1;
      try {
        ZMemoryStream stream;
        stream.Attach(const_cast<char*>(bomb.data()), int64(bomb.size()));
        ZXmlItem item;
        item.Load(stream);
        result = 1;
      } catch (const ZException& e) {
        result = e.GetMessage().Compare(ZStringT<60>("The document is too large.")) == 0 ? 0 : -1;
      }
      const double report[2] = {result, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count()};
      if (write(pipes[1], report, sizeof report) != sizeof report) _exit(1);
      _exit(0);
    }
    close(pipes[1]);
    double report[2] = {-1, 0};
    if (read(pipes[0], report, sizeof report) != sizeof report) report[0] = -1;
    close(pipes[0]);
    struct rusage usage {};
    wait4(child, nullptr, 0, &usage);
    outcome = report[0];
    seconds = report[1];
    peak = double(usage.ru_maxrss) / 1024.0;
    state.SetIterationTime(seconds);
  }
  state.counters["built"] = outcome;
  state.counters["seconds"] = seconds;
  state.counters["peak_MB"] = peak;
  const char* names[] = {"text, one line", "text, a line per item", "ZBX"};
  state.SetLabel(std::string(names[form]) + ", " + std::to_string(bomb.size()) + " compressed bytes");
}
BENCHMARK(BM_DocumentBomb)
    ->ArgsProduct({{0, 1, 2}, {16, 64, 1024}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
