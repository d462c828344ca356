// The small uncompressed or simply compressed formats, read by hand: QOI,
// farbfeld and the PNM family (P1 to P7).
#include <array>
#include <cctype>
#include <optional>
#include <string_view>

#include "elements/image_decoders.h"

namespace duve::image_decoders {
namespace {

uint32_t read_be32(std::span<const uint8_t> bytes, size_t offset) {
  return uint32_t{bytes[offset]} << 24 | uint32_t{bytes[offset + 1]} << 16 | uint32_t{bytes[offset + 2]} << 8 |
         uint32_t{bytes[offset + 3]};
}

std::vector<ImageFrame> one_frame(std::vector<uint8_t> bgra, uint32_t width, uint32_t height) {
  std::vector<ImageFrame> frames;
  frames.push_back(still_frame(std::move(bgra), width, height));
  return frames;
}

// Scales a sample of 0..max to 0..255, rounding.
uint8_t scale_sample(uint32_t value, uint32_t max) {
  if (value >= max) return 255;
  return static_cast<uint8_t>((uint64_t{value} * 255 + max / 2) / max);
}

// Reads whitespace-separated header tokens; '#' starts a comment to the end
// of the line.
class Tokens {
 public:
  explicit Tokens(std::span<const uint8_t> bytes, size_t position) : bytes_(bytes), position_(position) {}

  std::optional<std::string_view> next() {
    skip_space();
    size_t start = position_;
    while (position_ < bytes_.size() && !std::isspace(bytes_[position_]) && bytes_[position_] != '#') ++position_;
    if (start == position_) return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(bytes_.data()) + start, position_ - start);
  }
  std::optional<uint32_t> number() {
    auto token = next();
    if (!token || token->empty() || token->size() > 9) return std::nullopt;
    uint32_t value = 0;
    for (char c : *token) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<uint32_t>(c - '0');
    }
    return value;
  }
  // Binary data starts after exactly one whitespace byte following the
  // header.
  size_t binary_start() const { return position_ + 1; }
  // One ASCII bit ("0" or "1"), which need not be separated by spaces.
  std::optional<uint32_t> bit() {
    skip_space();
    if (position_ >= bytes_.size()) return std::nullopt;
    uint8_t c = bytes_[position_++];
    if (c != '0' && c != '1') return std::nullopt;
    return c - '0';
  }

 private:
  void skip_space() {
    while (position_ < bytes_.size()) {
      if (bytes_[position_] == '#') {
        while (position_ < bytes_.size() && bytes_[position_] != '\n') ++position_;
      } else if (std::isspace(bytes_[position_])) {
        ++position_;
      } else {
        break;
      }
    }
  }

  std::span<const uint8_t> bytes_;
  size_t position_;
};

struct PnmHeader {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t depth = 1;  // samples per pixel
  uint32_t max = 1;
};

// Writes one pixel from `depth` samples (gray, gray+alpha, RGB, RGBA).
void put_pixel(uint8_t* out, const std::array<uint32_t, 4>& s, uint32_t depth, uint32_t max) {
  uint8_t r, g, b, a = 255;
  if (depth <= 2) {
    r = g = b = scale_sample(s[0], max);
    if (depth == 2) a = scale_sample(s[1], max);
  } else {
    r = scale_sample(s[0], max);
    g = scale_sample(s[1], max);
    b = scale_sample(s[2], max);
    if (depth == 4) a = scale_sample(s[3], max);
  }
  out[0] = b;
  out[1] = g;
  out[2] = r;
  out[3] = a;
}

util::Result<PnmHeader> read_pam_header(Tokens& tokens) {
  PnmHeader header;
  header.depth = 0;
  header.max = 0;
  while (true) {
    auto key = tokens.next();
    if (!key) return util::fail("invalid PAM: header ends early");
    if (*key == "ENDHDR") break;
    if (*key == "TUPLTYPE") {
      (void)tokens.next();
      continue;
    }
    auto value = tokens.number();
    if (!value) return util::fail("invalid PAM: bad value for {}", *key);
    if (*key == "WIDTH") header.width = *value;
    else if (*key == "HEIGHT") header.height = *value;
    else if (*key == "DEPTH") header.depth = *value;
    else if (*key == "MAXVAL") header.max = *value;
    else return util::fail("invalid PAM: unknown header field {}", *key);
  }
  if (header.depth < 1 || header.depth > 4) return util::fail("invalid PAM: depth {}", header.depth);
  return header;
}

}  // namespace

util::Result<std::vector<ImageFrame>> decode_qoi(std::span<const uint8_t> bytes) {
  if (bytes.size() < 14) return util::fail("invalid QOI: truncated header");
  const uint32_t width = read_be32(bytes, 4);
  const uint32_t height = read_be32(bytes, 8);
  QZ_TRY(check_size(width, height));
  const size_t pixel_count = size_t{width} * height;
  std::vector<uint8_t> out(pixel_count * 4);
  std::array<std::array<uint8_t, 4>, 64> index{};
  std::array<uint8_t, 4> px{0, 0, 0, 255};  // r, g, b, a
  size_t position = 14;
  uint32_t run = 0;
  auto take = [&]() -> std::optional<uint8_t> {
    if (position >= bytes.size()) return std::nullopt;
    return bytes[position++];
  };
  for (size_t i = 0; i < pixel_count; ++i) {
    if (run > 0) {
      --run;
    } else {
      auto b1 = take();
      if (!b1) return util::fail("invalid QOI: data ends early");
      if (*b1 == 0xfe || *b1 == 0xff) {
        for (int c = 0; c < (*b1 == 0xff ? 4 : 3); ++c) {
          auto v = take();
          if (!v) return util::fail("invalid QOI: data ends early");
          px[c] = *v;
        }
      } else if ((*b1 & 0xc0) == 0x00) {
        px = index[*b1];
      } else if ((*b1 & 0xc0) == 0x40) {
        px[0] = static_cast<uint8_t>(px[0] + ((*b1 >> 4) & 3) - 2);
        px[1] = static_cast<uint8_t>(px[1] + ((*b1 >> 2) & 3) - 2);
        px[2] = static_cast<uint8_t>(px[2] + (*b1 & 3) - 2);
      } else if ((*b1 & 0xc0) == 0x80) {
        auto b2 = take();
        if (!b2) return util::fail("invalid QOI: data ends early");
        const int vg = (*b1 & 0x3f) - 32;
        px[0] = static_cast<uint8_t>(px[0] + vg - 8 + ((*b2 >> 4) & 0x0f));
        px[1] = static_cast<uint8_t>(px[1] + vg);
        px[2] = static_cast<uint8_t>(px[2] + vg - 8 + (*b2 & 0x0f));
      } else {
        run = *b1 & 0x3f;
      }
      index[(px[0] * 3 + px[1] * 5 + px[2] * 7 + px[3] * 11) % 64] = px;
    }
    out[i * 4 + 0] = px[2];
    out[i * 4 + 1] = px[1];
    out[i * 4 + 2] = px[0];
    out[i * 4 + 3] = px[3];
  }
  return one_frame(std::move(out), width, height);
}

util::Result<std::vector<ImageFrame>> decode_farbfeld(std::span<const uint8_t> bytes) {
  if (bytes.size() < 16) return util::fail("invalid farbfeld: truncated header");
  const uint32_t width = read_be32(bytes, 8);
  const uint32_t height = read_be32(bytes, 12);
  QZ_TRY(check_size(width, height));
  const size_t pixel_count = size_t{width} * height;
  if (bytes.size() - 16 < pixel_count * 8) return util::fail("invalid farbfeld: data ends early");
  std::vector<uint8_t> out(pixel_count * 4);
  for (size_t i = 0; i < pixel_count; ++i) {
    const uint8_t* p = &bytes[16 + i * 8];
    std::array<uint32_t, 4> s;
    for (int c = 0; c < 4; ++c) s[c] = uint32_t{p[c * 2]} << 8 | p[c * 2 + 1];
    put_pixel(&out[i * 4], s, 4, 65535);
  }
  return one_frame(std::move(out), width, height);
}

util::Result<std::vector<ImageFrame>> decode_pnm(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != 'P') return util::fail("invalid PNM: bad magic number");
  const char kind = static_cast<char>(bytes[1]);
  Tokens tokens(bytes, 2);
  PnmHeader header;
  if (kind == '7') {
    header = QZ_TRY(read_pam_header(tokens));
  } else {
    auto width = tokens.number();
    auto height = tokens.number();
    if (!width || !height) return util::fail("invalid PNM: bad size");
    header.width = *width;
    header.height = *height;
    header.depth = (kind == '3' || kind == '6') ? 3 : 1;
    if (kind != '1' && kind != '4') {
      auto max = tokens.number();
      if (!max) return util::fail("invalid PNM: bad maximum value");
      header.max = *max;
    }
  }
  if (header.max == 0 || header.max > 65535) return util::fail("invalid PNM: maximum value {}", header.max);
  QZ_TRY(check_size(header.width, header.height));
  const size_t pixel_count = size_t{header.width} * header.height;
  std::vector<uint8_t> out(pixel_count * 4);

  if (kind < '1' || kind > '7') return util::fail("invalid PNM: bad magic number");
  const bool ascii = kind == '1' || kind == '2' || kind == '3';
  if (kind == '1' || kind == '4') {
    // Bitmaps: 1 is black.
    const size_t row_bytes = (header.width + 7) / 8;
    const size_t start = tokens.binary_start();
    if (kind == '4' && (start > bytes.size() || bytes.size() - start < row_bytes * header.height)) {
      return util::fail("invalid PNM: data ends early");
    }
    for (size_t y = 0; y < header.height; ++y) {
      for (size_t x = 0; x < header.width; ++x) {
        uint32_t bit = 0;
        if (kind == '1') {
          auto value = tokens.bit();
          if (!value) return util::fail("invalid PNM: data ends early");
          bit = *value;
        } else {
          bit = (bytes[start + y * row_bytes + x / 8] >> (7 - x % 8)) & 1;
        }
        put_pixel(&out[(y * header.width + x) * 4], {bit ? 0u : 1u, 0, 0, 0}, 1, 1);
      }
    }
    return one_frame(std::move(out), header.width, header.height);
  }

  const size_t sample_bytes = header.max > 255 ? 2 : 1;
  size_t position = tokens.binary_start();
  if (!ascii && (position > bytes.size() ||
                 bytes.size() - position < pixel_count * header.depth * sample_bytes)) {
    return util::fail("invalid PNM: data ends early");
  }
  for (size_t i = 0; i < pixel_count; ++i) {
    std::array<uint32_t, 4> s{};
    for (uint32_t c = 0; c < header.depth; ++c) {
      if (ascii) {
        auto value = tokens.number();
        if (!value) return util::fail("invalid PNM: data ends early");
        s[c] = *value;
      } else if (sample_bytes == 2) {
        s[c] = uint32_t{bytes[position]} << 8 | bytes[position + 1];
        position += 2;
      } else {
        s[c] = bytes[position++];
      }
    }
    put_pixel(&out[i * 4], s, header.depth, header.max);
  }
  return one_frame(std::move(out), header.width, header.height);
}

}  // namespace duve::image_decoders
