// Compares the two inflaters that could read a gzipped log, on one file:
// zlib's inflate and the program's own GzipInflater (ISA-L's igzip). Each
// streams the file from the page cache in the program's block size into a
// buffer of the line files' size, as the log's copies are read. They run
// several times, taking turns; the medians and their ratio are printed,
// with the byte count and a checksum of each one's output (from an untimed
// first run of each), which must agree.
//
//   inflate_compare FILE.gz [--runs N]
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "disk/gzip_inflater.hpp"

namespace {

constexpr std::size_t blockSize = 1 << 20;   // the compressed bytes read at a time
constexpr std::size_t outputSize = 1 << 20;  // the line files' read view

struct Outcome {
  std::uint64_t bytes = 0;
  std::uint64_t sum = 0;  // of every byte, to show that both gave the same
  double seconds = 0;
};

// Bytes are summed only in each inflater's first run, which checks the
// output; the timed runs only count them.
bool summing = true;

void add(Outcome& outcome, const unsigned char* bytes, std::size_t count) {
  outcome.bytes += count;
  if (!summing) return;
  for (std::size_t i = 0; i < count; ++i) outcome.sum += bytes[i];
}

class Reader {
 public:
  explicit Reader(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)), block_(blockSize) {
    if (fd_ < 0) {
      std::perror(path);
      std::exit(1);
    }
  }
  ~Reader() { ::close(fd_); }
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;
  std::string_view next() {
    const ssize_t got = ::read(fd_, block_.data(), block_.size());
    if (got < 0) {
      std::perror("read");
      std::exit(1);
    }
    return {block_.data(), static_cast<std::size_t>(got)};
  }

 private:
  int fd_;
  std::vector<char> block_;
};

Outcome withZlib(const char* path) {
  Outcome outcome;
  Reader reader(path);
  std::vector<unsigned char> out(outputSize);
  z_stream stream{};
  if (inflateInit2(&stream, 15 + 32) != Z_OK) std::exit(1);
  for (;;) {
    const std::string_view in = reader.next();
    if (in.empty()) break;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    stream.avail_in = static_cast<uInt>(in.size());
    while (stream.avail_in != 0) {
      stream.next_out = out.data();
      stream.avail_out = static_cast<uInt>(out.size());
      const int status = inflate(&stream, Z_NO_FLUSH);
      add(outcome, out.data(), out.size() - stream.avail_out);
      if (status == Z_STREAM_END) {
        inflateReset(&stream);  // the next member
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        std::fprintf(stderr, "zlib: damaged data\n");
        std::exit(1);
      }
    }
  }
  inflateEnd(&stream);
  return outcome;
}

Outcome withGzipInflater(const char* path) {
  Outcome outcome;
  Reader reader(path);
  quorvex::GzipInflater inflater(outputSize);
  const quorvex::GzipInflater::Source source = [&] {
    return quorvex::DiskResult<std::string_view>{reader.next()};
  };
  for (;;) {
    const quorvex::DiskResult<std::string_view> got = inflater.next(source, outputSize);
    if (!got.ok()) {
      std::fprintf(stderr, "GzipInflater: %s\n", inflater.damage().c_str());
      std::exit(1);
    }
    if (got.value.empty()) break;
    add(outcome, reinterpret_cast<const unsigned char*>(got.value.data()), got.value.size());
  }
  return outcome;
}

template <class Run>
Outcome timed(Run run, const char* path) {
  const auto start = std::chrono::steady_clock::now();
  Outcome outcome = run(path);
  outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return outcome;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: inflate_compare FILE.gz [--runs N]\n");
    return 2;
  }
  const char* path = argv[1];
  int runs = 9;
  if (argc == 4 && std::strcmp(argv[2], "--runs") == 0) runs = std::max(1, std::atoi(argv[3]));
  std::vector<double> zlibTimes;
  std::vector<double> ownTimes;
  std::vector<double> ratios;
  const Outcome zlib = withZlib(path);
  const Outcome own = withGzipInflater(path);
  summing = false;
  for (int run = 0; run < runs; ++run) {
    const Outcome zlibRun = timed(withZlib, path);
    const Outcome ownRun = timed(withGzipInflater, path);
    zlibTimes.push_back(zlibRun.seconds);
    ownTimes.push_back(ownRun.seconds);
    ratios.push_back(zlibRun.seconds / ownRun.seconds);
  }
  if (zlib.bytes == 0) {
    std::fprintf(stderr, "inflate_compare: %s holds no data\n", path);
    return 1;
  }
  std::printf("inflated bytes: zlib %llu, GzipInflater %llu (%s)\n",
              static_cast<unsigned long long>(zlib.bytes),
              static_cast<unsigned long long>(own.bytes),
              zlib.bytes == own.bytes && zlib.sum == own.sum ? "the same" : "DIFFERENT");
  std::printf("median seconds over %d runs: zlib %.3f, GzipInflater (ISA-L) %.3f\n", runs,
              median(zlibTimes), median(ownTimes));
  std::printf("zlib / GzipInflater, median of the pairs: %.2f\n", median(ratios));
  return zlib.bytes == own.bytes && zlib.sum == own.sum ? 0 : 1;
}
