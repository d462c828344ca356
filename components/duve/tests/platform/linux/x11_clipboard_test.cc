#include "platform/linux/x11_clipboard.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>

#include "x11_clipboard_fixture.h"

namespace duve::linux_platform {
namespace {

std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>((i * 7919) >> 3);
  return bytes;
}

class X11ClipboardTest : public testing::X11ClipboardFixture {};

// Two programs, each with its own clipboard thread: what one copies the
// other pastes, metadata included.
TEST_F(X11ClipboardTest, TextWithMetadataTravelsBetweenPrograms) {
  auto copier = connect();
  auto paster = connect();
  ASSERT_TRUE(copier && paster);
  EXPECT_EQ(paster->read(), std::nullopt);
  EXPECT_FALSE(paster->has_text());

  ClipboardItem item{{ClipboardString{"fn main() {}\n", "{\"indent\":4}", "<pre>fn main() {}</pre>"}}};
  ASSERT_TRUE(copier->write(item).has_value());
  ClipboardItem expected{{ClipboardString{"fn main() {}\n", "{\"indent\":4}", std::nullopt}}};
  EXPECT_EQ(paster->read(), expected);
  EXPECT_EQ(copier->read(), expected);  // its own contents, without a round trip
  EXPECT_TRUE(paster->has_text());
  EXPECT_FALSE(paster->has_image());

  // The paster copies in turn: the first program loses the clipboard.
  ASSERT_TRUE(paster->write(ClipboardItem::new_string("\u00FCber")).has_value());
  EXPECT_EQ(copier->read(), ClipboardItem::new_string("\u00FCber"));

  // File paths alone leave the clipboard as it is; an empty item empties it.
  ASSERT_TRUE(copier->write(ClipboardItem{{ExternalPaths{{"/tmp/a"}}}}).has_value());
  EXPECT_EQ(copier->read(), ClipboardItem::new_string("\u00FCber"));
  ASSERT_TRUE(copier->write(ClipboardItem{}).has_value());
  EXPECT_EQ(paster->read(), std::nullopt);
  EXPECT_FALSE(paster->has_text());
}

// Data above the piece size goes in pieces, both ways of the transfer being
// this program's code.
TEST_F(X11ClipboardTest, LargeImagesTravelIncrementally) {
  X11ClipboardOptions small_pieces;
  small_pieces.chunk_size = 64 * 1024;
  auto copier = connect(small_pieces);
  auto paster = connect();
  ASSERT_TRUE(copier && paster);

  Image image = Image::from_bytes(ImageFormat::Png, pattern(1024 * 1024 + 17));
  ASSERT_TRUE(copier->write(ClipboardItem{{image}}).has_value());
  EXPECT_TRUE(paster->has_image());
  EXPECT_FALSE(paster->has_text());
  std::optional<ClipboardItem> pasted = paster->read();
  ASSERT_TRUE(pasted.has_value());
  ASSERT_EQ(pasted->entries.size(), 1u);
  EXPECT_EQ(std::get<Image>(pasted->entries[0]), image);

  // Text of the same size, read twice: a finished transfer leaves nothing behind.
  std::string text(700 * 1024, 'x');
  ASSERT_TRUE(copier->write(ClipboardItem::new_string(text)).has_value());
  EXPECT_EQ(paster->read(), ClipboardItem::new_string(text));
  EXPECT_EQ(paster->read(), ClipboardItem::new_string(text));
}

// A program that offers only Latin-1 "STRING" text and an HTML rendition.
TEST_F(X11ClipboardTest, ReadsLatin1TextOfOtherPrograms) {
  auto other = X11Selection::open(xvfb_->display(), {});
  ASSERT_TRUE(other.has_value()) << other.error().to_string();
  ASSERT_TRUE((*other)->own({{{"STRING", "caf\xe9"}, {"text/html", "<b>caf\xc3\xa9</b>"}}}).has_value());
  std::atomic<bool> stop{false};
  std::thread serve([&] {
    while (!stop) {
      (*other)->process_events();
      (*other)->flush();
      pollfd fd{(*other)->file_descriptor(), POLLIN, 0};
      ::poll(&fd, 1, 20);
    }
  });

  auto paster = connect();
  EXPECT_TRUE(paster->has_text());
  EXPECT_EQ(paster->read(), ClipboardItem::new_string("caf\u00E9"));
  stop = true;
  serve.join();
}

// What other programs see of text this program copied.
TEST_F(X11ClipboardTest, OffersTextUnderItsCommonNames) {
  auto copier = connect();
  ASSERT_TRUE(copier);
  ASSERT_TRUE(copier->write(ClipboardItem::new_string("caf\u00E9 \u2192")).has_value());

  auto other = X11Selection::open(xvfb_->display(), {});
  ASSERT_TRUE(other.has_value());
  X11Selection& reader = **other;
  std::optional<std::vector<xcb_atom_t>> targets = reader.fetch_targets();
  ASSERT_TRUE(targets.has_value());
  for (const char* name : {"TARGETS", "TIMESTAMP", "UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "TEXT"}) {
    EXPECT_NE(std::find(targets->begin(), targets->end(), reader.atom(name)), targets->end()) << name;
  }
  EXPECT_EQ(reader.fetch(reader.atom("UTF8_STRING")), "caf\u00E9 \u2192");
  EXPECT_EQ(reader.fetch(reader.atom("TEXT")), "caf\u00E9 \u2192");
  EXPECT_EQ(reader.fetch(XCB_ATOM_STRING), "caf\xe9 ?");
  EXPECT_EQ(reader.fetch(reader.atom("image/png")), std::nullopt);
}

TEST(X11Clipboard, ConnectingToAMissingDisplayFails) {
  auto clipboard = X11Clipboard::connect(":987654");
  ASSERT_FALSE(clipboard.has_value());
  EXPECT_NE(clipboard.error().to_string().find(":987654"), std::string::npos);
}

}  // namespace
}  // namespace duve::linux_platform
