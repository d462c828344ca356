#include "duve/clipboard.h"

#include <gtest/gtest.h>

#include "duve/memory_clipboard.h"
#include "seahash.h"

namespace duve {
namespace {

std::string hash_bytes(std::string_view text) {
  uint64_t hash = clipboard_text_hash(text);
  std::string bytes;
  for (int shift = 56; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((hash >> shift) & 0xff));
  return bytes;
}

ClipboardItem string_with_metadata(std::string text, std::string metadata) {
  return ClipboardItem{{ClipboardString{std::move(text), std::move(metadata), std::nullopt}}};
}

std::vector<uint8_t> bytes(std::string_view text) { return {text.begin(), text.end()}; }

TEST(SeaHash, MatchesThePublishedAlgorithm) {
  EXPECT_EQ(seahash("to be or not to be"), 1988685042348123509ULL);
  // Fed in pieces that cut across words, the hash is the same.
  SeaHasher pieces;
  pieces.write("to be o");
  pieces.write("");
  pieces.write("r not to be");
  EXPECT_EQ(pieces.finish(), seahash("to be or not to be"));
  EXPECT_NE(seahash(""), seahash(std::string_view("\0", 1)));
  EXPECT_EQ(clipboard_text_hash("abc"), seahash("abc\xff"));
}

TEST(Clipboard, MetadataTravelsWithTheTextItWasWrittenFor) {
  MemoryClipboard clipboard;
  clipboard.write(string_with_metadata("fn main() {}", R"({"indent":4})"));
  ClipboardContents written = clipboard.contents();
  ASSERT_NE(written.find(kClipboardTextHashType), nullptr);
  EXPECT_EQ(*written.find(kClipboardTextHashType), hash_bytes("fn main() {}"));
  EXPECT_EQ(clipboard.read(), string_with_metadata("fn main() {}", R"({"indent":4})"));

  // Another program replaces the text; the old hash and metadata stay behind.
  ClipboardContents replaced = written;
  replaced.data[0].second = "other text";
  clipboard.set_contents(replaced);
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string("other text"));
}

TEST(Clipboard, MetadataIsDroppedWhenItsHashOrBytesAreWrong) {
  struct Case {
    const char* name;
    std::optional<std::string> hash;
    std::optional<std::string> metadata;
  };
  const Case cases[] = {
      {"hash too short", hash_bytes("text").substr(0, 7), "m"},
      {"hash too long", hash_bytes("text") + "x", "m"},
      {"no hash", std::nullopt, "m"},
      {"no metadata", hash_bytes("text"), std::nullopt},
      {"metadata not UTF-8", hash_bytes("text"), "\xff\xfe"},
  };
  for (const Case& c : cases) {
    ClipboardContents contents{{{std::string(kClipboardTextType), "text"}}};
    if (c.hash) contents.data.emplace_back(kClipboardTextHashType, *c.hash);
    if (c.metadata) contents.data.emplace_back(kClipboardMetadataType, *c.metadata);
    ContentsReader reader(contents);
    EXPECT_EQ(read_clipboard(reader), ClipboardItem::new_string("text")) << c.name;
  }
}

TEST(Clipboard, SeveralEntriesAreWrittenAsOneText) {
  ClipboardItem item{{
      ClipboardString{"a", "M1", "<b>a</b>"},
      Image::from_bytes(ImageFormat::Png, bytes("png")),
      ClipboardString{"b", "M2", std::nullopt},
  }};
  std::optional<ClipboardContents> contents = clipboard_contents_for(item);
  ASSERT_TRUE(contents.has_value());
  EXPECT_EQ(*contents, (ClipboardContents{{
                           {"UTF8_STRING", "ab"},
                           {"zoz-text-hash", hash_bytes("ab")},
                           {"zoz-metadata", "M1"},
                       }}));

  ClipboardItem image_and_string{{Image::from_bytes(ImageFormat::Png, bytes("png")), ClipboardString{"s", {}, {}}}};
  EXPECT_EQ(clipboard_contents_for(image_and_string), (ClipboardContents{{{"UTF8_STRING", "s"}}}));
}

TEST(Clipboard, EmptyItemsClearAndPathItemsLeaveTheClipboardAlone) {
  MemoryClipboard clipboard;
  clipboard.write(ClipboardItem::new_string("kept"));
  clipboard.write(ClipboardItem{{ExternalPaths{{"/a", "/b"}}}});
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string("kept"));
  clipboard.write(ClipboardItem{});
  EXPECT_EQ(clipboard.read(), std::nullopt);
  EXPECT_FALSE(clipboard.has_text());
}

TEST(Clipboard, HtmlIsWrittenButNotReadBack) {
  MemoryClipboard clipboard;
  clipboard.write(ClipboardItem::new_string_with_html("bold", "<b>bold</b>"));
  EXPECT_EQ(clipboard.contents(), (ClipboardContents{{{"UTF8_STRING", "bold"}, {"text/html", "<b>bold</b>"}}}));
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string("bold"));
}

TEST(Clipboard, ImagesAreWrittenUnderTheirMimeTypeAndReadInFormatOrder) {
  MemoryClipboard clipboard;
  clipboard.write(ClipboardItem{{Image::from_bytes(ImageFormat::Tiff, bytes("tiff"))}});
  EXPECT_EQ(clipboard.contents(), (ClipboardContents{{{"image/tiff", "tiff"}}}));
  EXPECT_TRUE(clipboard.has_image());
  EXPECT_FALSE(clipboard.has_text());
  EXPECT_EQ(clipboard.read(), (ClipboardItem{{Image::from_bytes(ImageFormat::Tiff, bytes("tiff"))}}));

  clipboard.set_contents({{{"image/tiff", "tiff"}, {"image/gif", ""}, {"image/jpeg", "jpeg"}}});
  EXPECT_EQ(clipboard.read(), (ClipboardItem{{Image::from_bytes(ImageFormat::Jpeg, bytes("jpeg"))}}));

  clipboard.set_contents({{{"image/png", "png"}, {"UTF8_STRING", "text"}}});
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string("text"));
  EXPECT_TRUE(clipboard.has_text());
  EXPECT_TRUE(clipboard.has_image());

  clipboard.set_contents({{{"application/x-unknown", "?"}}});
  EXPECT_EQ(clipboard.read(), std::nullopt);
  EXPECT_FALSE(clipboard.has_image());
}

TEST(Clipboard, TextIsReadAsUtf8WithReplacements) {
  MemoryClipboard clipboard;
  clipboard.set_contents({{{"UTF8_STRING",
                            "a\xff"
                            "b"}}});
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string("a\uFFFD"
                                                        "b"));
  clipboard.set_contents({{{"UTF8_STRING", ""}}});
  EXPECT_EQ(clipboard.read(), ClipboardItem::new_string(""));
}

TEST(Clipboard, ImageIdsFollowTheBytes) {
  EXPECT_EQ(Image::from_bytes(ImageFormat::Png, bytes("x")).id, Image::from_bytes(ImageFormat::Gif, bytes("x")).id);
  EXPECT_NE(Image::from_bytes(ImageFormat::Png, bytes("x")).id, Image::from_bytes(ImageFormat::Png, bytes("y")).id);
  EXPECT_NE(Image::from_bytes(ImageFormat::Png, {}).id, Image::from_bytes(ImageFormat::Png, {0}).id);
}

TEST(Clipboard, MimeTypes) {
  const std::pair<const char*, std::optional<ImageFormat>> cases[] = {
      {"image/png", ImageFormat::Png},
      {"image/jpeg", ImageFormat::Jpeg},
      {"image/jpg", ImageFormat::Jpeg},
      {"image/webp", ImageFormat::Webp},
      {"image/gif", ImageFormat::Gif},
      {"image/svg+xml", ImageFormat::Svg},
      {"image/bmp", ImageFormat::Bmp},
      {"image/tiff", ImageFormat::Tiff},
      {"image/tif", ImageFormat::Tiff},
      {"image/ico", ImageFormat::Ico},
      {"image/JPEG", std::nullopt},
      {"text/plain", std::nullopt},
      {"", std::nullopt},
  };
  for (auto [mime, format] : cases) EXPECT_EQ(image_format_from_mime_type(mime), format) << mime;
  for (ImageFormat format : kImageFormats) {
    std::string_view type = image_format_clipboard_type(format);
    EXPECT_TRUE(type.starts_with("image/")) << type;
  }
}

TEST(ClipboardItem, Text) {
  EXPECT_EQ((ClipboardItem{{ExternalPaths{{"/a", "/b"}}}}).text(), "/a/b");
  EXPECT_EQ(ClipboardItem::new_string("").text(), std::nullopt);
  EXPECT_EQ(ClipboardItem{}.text(), std::nullopt);
  ClipboardItem mixed{{ClipboardString{"x", {}, {}}, ExternalPaths{{"/a"}}, ClipboardString{"y", {}, {}}}};
  EXPECT_EQ(mixed.text(), "xy");
}

}  // namespace
}  // namespace duve
