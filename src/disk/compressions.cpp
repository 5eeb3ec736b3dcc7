// The table of compressions.
#include "disk/compressions.hpp"

#include "disk/gzip_inflater.hpp"

namespace quorvex {
namespace {

std::unique_ptr<Decompressor> gzipInflater(std::size_t outputSize) {
  return std::make_unique<GzipInflater>(outputSize);
}

// Rotation tools compress with these; only gzip is decompressed.
constexpr Compression compressions[] = {
    {".gz", "gzip", gzipInflater},
    {".xz", "xz", nullptr},
    {".bz2", "bzip2", nullptr},
    {".zst", "zstd", nullptr},
};

}  // namespace

const Compression* compressionOfName(std::string_view name) {
  for (const Compression& compression : compressions) {
    if (name.ends_with(compression.ending)) return &compression;
  }
  return nullptr;
}

}  // namespace quorvex
