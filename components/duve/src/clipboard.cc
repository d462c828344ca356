#include "duve/clipboard.h"

#include "seahash.h"
#include "util/utf8.h"

namespace duve {
namespace {

std::string big_endian_bytes(uint64_t value) {
  std::string bytes(8, '\0');
  for (int i = 7; i >= 0; --i) {
    bytes[i] = static_cast<char>(value & 0xff);
    value >>= 8;
  }
  return bytes;
}

std::optional<uint64_t> from_big_endian(std::string_view bytes) {
  if (bytes.size() != 8) return std::nullopt;
  uint64_t value = 0;
  for (unsigned char byte : bytes) value = (value << 8) | byte;
  return value;
}

ClipboardContents plaintext_contents(ClipboardString string) {
  ClipboardContents contents;
  std::optional<std::string> hash;
  if (string.metadata) hash = big_endian_bytes(clipboard_text_hash(string.text));
  contents.data.emplace_back(kClipboardTextType, std::move(string.text));
  if (string.html) contents.data.emplace_back(kClipboardHtmlType, std::move(*string.html));
  if (string.metadata) {
    contents.data.emplace_back(kClipboardTextHashType, std::move(*hash));
    contents.data.emplace_back(kClipboardMetadataType, std::move(*string.metadata));
  }
  return contents;
}

}  // namespace

std::optional<ImageFormat> image_format_from_mime_type(std::string_view mime_type) {
  static constexpr std::pair<std::string_view, ImageFormat> kMimeTypes[] = {
      {"image/png", ImageFormat::Png},   {"image/jpeg", ImageFormat::Jpeg}, {"image/jpg", ImageFormat::Jpeg},
      {"image/webp", ImageFormat::Webp}, {"image/gif", ImageFormat::Gif},   {"image/svg+xml", ImageFormat::Svg},
      {"image/bmp", ImageFormat::Bmp},   {"image/tiff", ImageFormat::Tiff}, {"image/tif", ImageFormat::Tiff},
      {"image/ico", ImageFormat::Ico},
  };
  for (auto [name, format] : kMimeTypes) {
    if (name == mime_type) return format;
  }
  return std::nullopt;
}

std::string_view image_format_clipboard_type(ImageFormat format) {
  switch (format) {
    case ImageFormat::Png:
      return "image/png";
    case ImageFormat::Jpeg:
      return "image/jpeg";
    case ImageFormat::Webp:
      return "image/webp";
    case ImageFormat::Gif:
      return "image/gif";
    case ImageFormat::Svg:
      return "image/svg+xml";
    case ImageFormat::Bmp:
      return "image/bmp";
    case ImageFormat::Tiff:
      return "image/tiff";
    case ImageFormat::Ico:
      return "image/x-icon";
  }
  return "image/png";
}

Image Image::from_bytes(ImageFormat format, std::vector<uint8_t> bytes) {
  SeaHasher hasher;
  uint64_t length = bytes.size();
  char length_bytes[8];
  for (int i = 0; i < 8; ++i) length_bytes[i] = static_cast<char>((length >> (8 * i)) & 0xff);
  hasher.write(std::string_view(length_bytes, 8));
  hasher.write(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  return Image{format, std::move(bytes), hasher.finish()};
}

ClipboardItem ClipboardItem::new_string(std::string text) {
  return ClipboardItem{{ClipboardString{std::move(text), std::nullopt, std::nullopt}}};
}

ClipboardItem ClipboardItem::new_string_with_html(std::string text, std::string html) {
  return ClipboardItem{{ClipboardString{std::move(text), std::nullopt, std::move(html)}}};
}

std::optional<std::string> ClipboardItem::text() const {
  std::string text;
  for (const ClipboardEntry& entry : entries) {
    if (const auto* string = std::get_if<ClipboardString>(&entry)) text += string->text;
  }
  if (text.empty()) {
    for (const ClipboardEntry& entry : entries) {
      if (const auto* paths = std::get_if<ExternalPaths>(&entry)) {
        for (const auto& path : paths->paths) text += path.string();
      }
    }
  }
  if (text.empty()) return std::nullopt;
  return text;
}

uint64_t clipboard_text_hash(std::string_view text) {
  SeaHasher hasher;
  hasher.write(text);
  hasher.write("\xff");
  return hasher.finish();
}

const std::string* ClipboardContents::find(std::string_view type) const {
  for (const auto& [name, bytes] : data) {
    if (name == type) return &bytes;
  }
  return nullptr;
}

std::optional<ClipboardContents> clipboard_contents_for(ClipboardItem item) {
  if (item.entries.empty()) return ClipboardContents{};
  if (item.entries.size() == 1) {
    ClipboardEntry& entry = item.entries.front();
    if (auto* string = std::get_if<ClipboardString>(&entry)) return plaintext_contents(std::move(*string));
    if (auto* image = std::get_if<Image>(&entry)) {
      ClipboardContents contents;
      contents.data.emplace_back(image_format_clipboard_type(image->format),
                                 std::string(image->bytes.begin(), image->bytes.end()));
      return contents;
    }
    return std::nullopt;
  }
  ClipboardString joined;
  for (ClipboardEntry& entry : item.entries) {
    auto* string = std::get_if<ClipboardString>(&entry);
    if (!string) continue;
    joined.text += string->text;
    if (!joined.metadata && string->metadata) joined.metadata = std::move(string->metadata);
  }
  return plaintext_contents(std::move(joined));
}

std::optional<std::string> ContentsReader::data(std::string_view type) {
  const std::string* bytes = contents_.find(type);
  if (!bytes) return std::nullopt;
  return *bytes;
}

ClipboardString read_clipboard_string(std::string_view bytes, ClipboardReader& reader) {
  ClipboardString string{util::utf8::to_valid(bytes), std::nullopt, std::nullopt};
  std::optional<std::string> hash_bytes = reader.data(kClipboardTextHashType);
  if (!hash_bytes) return string;
  std::optional<uint64_t> hash = from_big_endian(*hash_bytes);
  if (!hash || *hash != clipboard_text_hash(string.text)) return string;
  std::optional<std::string> metadata = reader.data(kClipboardMetadataType);
  if (metadata && util::utf8::is_valid(*metadata)) string.metadata = std::move(metadata);
  return string;
}

std::optional<ClipboardItem> read_clipboard(ClipboardReader& reader) {
  if (reader.has_type(kClipboardTextType)) {
    if (std::optional<std::string> bytes = reader.data(kClipboardTextType)) {
      return ClipboardItem{{read_clipboard_string(*bytes, reader)}};
    }
  }
  for (ImageFormat format : kImageFormats) {
    std::string_view type = image_format_clipboard_type(format);
    if (!reader.has_type(type)) continue;
    std::optional<std::string> bytes = reader.data(type);
    if (!bytes || bytes->empty()) continue;
    return ClipboardItem{{Image::from_bytes(format, std::vector<uint8_t>(bytes->begin(), bytes->end()))}};
  }
  return std::nullopt;
}

bool clipboard_has_text(ClipboardReader& reader) { return reader.has_type(kClipboardTextType); }

bool clipboard_has_image(ClipboardReader& reader) {
  for (ImageFormat format : kImageFormats) {
    if (reader.has_type(image_format_clipboard_type(format))) return true;
  }
  return false;
}

}  // namespace duve
