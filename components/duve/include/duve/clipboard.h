#pragma once
// Clipboard contents as the framework exchanges them, and how they are laid
// out on a system clipboard.
//
// A `ClipboardItem` holds text (with optional metadata for this program's
// own use and an optional HTML rendition), an encoded image, or file paths.
// On the clipboard an item becomes data under named types: the text under
// "UTF8_STRING", HTML under "text/html", images under their MIME type, and
// the metadata under "zoz-metadata" beside an 8-byte hash of the text under
// "zoz-text-hash". The metadata is read back only while that hash matches
// the text, so text that another program put there later never picks up
// stale metadata.
//
//   std::optional<ClipboardContents> written = clipboard_contents_for(item);
//   ContentsReader reader(*written);
//   std::optional<ClipboardItem> read = read_clipboard(reader);
//
// Plain values; any thread.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "duve/platform/external_paths.h"

namespace duve {

enum class ImageFormat : uint8_t { Png, Jpeg, Webp, Gif, Svg, Bmp, Tiff, Ico };

// Every format, in the order reading tries them.
inline constexpr ImageFormat kImageFormats[] = {
    ImageFormat::Png, ImageFormat::Jpeg, ImageFormat::Webp, ImageFormat::Gif,
    ImageFormat::Svg, ImageFormat::Bmp,  ImageFormat::Tiff, ImageFormat::Ico,
};

// "image/png", "image/jpeg" or "image/jpg", ...; exact and case-sensitive.
std::optional<ImageFormat> image_format_from_mime_type(std::string_view mime_type);
// The clipboard type an image of the format is stored under.
std::string_view image_format_clipboard_type(ImageFormat format);

struct Image {
  ImageFormat format = ImageFormat::Png;
  // The encoded file.
  std::vector<uint8_t> bytes;
  // A hash of the byte count and the bytes.
  uint64_t id = 0;

  static Image from_bytes(ImageFormat format, std::vector<uint8_t> bytes);

  bool operator==(const Image&) const = default;
};

struct ClipboardString {
  std::string text;
  // Opaque to the clipboard.
  std::optional<std::string> metadata;
  std::optional<std::string> html;

  bool operator==(const ClipboardString&) const = default;
};

using ClipboardEntry = std::variant<ClipboardString, Image, ExternalPaths>;

struct ClipboardItem {
  std::vector<ClipboardEntry> entries;

  static ClipboardItem new_string(std::string text);
  static ClipboardItem new_string_with_html(std::string text, std::string html);

  // The texts of all string entries joined; when that is empty, the paths of
  // all path entries joined; none when the result is still empty.
  std::optional<std::string> text() const;

  bool operator==(const ClipboardItem&) const = default;
};

// The hash stored beside metadata: SeaHash of the text's bytes and one 0xFF.
uint64_t clipboard_text_hash(std::string_view text);

inline constexpr std::string_view kClipboardTextType = "UTF8_STRING";
inline constexpr std::string_view kClipboardHtmlType = "text/html";
inline constexpr std::string_view kClipboardTextHashType = "zoz-text-hash";
inline constexpr std::string_view kClipboardMetadataType = "zoz-metadata";

// What a clipboard holds: data under types, in the order offered.
struct ClipboardContents {
  std::vector<std::pair<std::string, std::string>> data;

  // Null when there is no data of the type.
  const std::string* find(std::string_view type) const;
  bool operator==(const ClipboardContents&) const = default;
};

// What writing `item` puts on the clipboard; none when the clipboard is to
// be left as it is (an item of file paths only). Two or more entries are
// written as one text: the texts joined, the first metadata among them, no
// HTML; their other entries are dropped.
std::optional<ClipboardContents> clipboard_contents_for(ClipboardItem item);

// A clipboard being read: the types on offer and their data.
class ClipboardReader {
 public:
  virtual ~ClipboardReader() = default;
  virtual bool has_type(std::string_view type) = 0;
  // None when the data cannot be had.
  virtual std::optional<std::string> data(std::string_view type) = 0;
};

// A reader over contents held in memory.
class ContentsReader final : public ClipboardReader {
 public:
  explicit ContentsReader(const ClipboardContents& contents) : contents_(contents) {}
  bool has_type(std::string_view type) override { return contents_.find(type) != nullptr; }
  std::optional<std::string> data(std::string_view type) override;

 private:
  const ClipboardContents& contents_;
};

// Text when there is text, else the first image format with data, else
// none. HTML is never read back.
std::optional<ClipboardItem> read_clipboard(ClipboardReader& reader);
// The text of `bytes` (invalid UTF-8 replaced) with the metadata the
// clipboard holds for exactly this text.
ClipboardString read_clipboard_string(std::string_view bytes, ClipboardReader& reader);

bool clipboard_has_text(ClipboardReader& reader);
bool clipboard_has_image(ClipboardReader& reader);

}  // namespace duve
