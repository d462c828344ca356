#include "duve/text_system/line_wrapper.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "duve/text_system/fake_text_system.h"

namespace duve {
namespace {

TEST(LineWrapperWords, WordCharacters) {
  for (char32_t c : {U'a', U'Z', U'7', U'\u00E9', U'\u00D7', U'\u0436', U'_', U'-', U'.', U'@', U'\u22EF', U'\u0301',
                     U'\u1E9E'}) {
    EXPECT_TRUE(LineWrapper::is_word_char(c)) << static_cast<uint32_t>(c);
  }
  for (char32_t c : {U' ', U'/', U'(', U'!', U'\u4E2D', U'\U0001F600', U'\t', U'"'}) {
    EXPECT_FALSE(LineWrapper::is_word_char(c)) << static_cast<uint32_t>(c);
  }
}

class LineWrapperTest : public testing::Test {
 protected:
  LineWrapper wrapper_at(float size) { return LineWrapper(FontId{0}, px(size), platform); }

  static TextRun run(size_t len, Hsla color) { return TextRun{.len = len, .font = font("Fake"), .color = color}; }

  std::shared_ptr<FakeTextSystem> platform = std::make_shared<FakeTextSystem>();
};

TEST_F(LineWrapperTest, CharactersAreMeasuredOnce) {
  LineWrapper wrapper = wrapper_at(10);
  EXPECT_EQ(wrapper.char_width(U'a'), px(5));
  EXPECT_EQ(wrapper.char_width(U'a'), px(5));
  EXPECT_EQ(wrapper.char_width(U'\u4E2D'), px(10));
  EXPECT_EQ(wrapper.char_width(U'\u4E2D'), px(10));
  EXPECT_EQ(platform->calls().layout_line, 2u);
  EXPECT_EQ(wrapper.compute_width_for_char(U'a'), px(5));
  EXPECT_EQ(platform->calls().layout_line, 3u);
}

TEST_F(LineWrapperTest, ALineIsCutOnlyWhenItOverflowsByAWholePixel) {
  // Ten characters of 10.06 px: 100.6 px against 100 px.
  LineWrapper wrapper = wrapper_at(20.12f);
  EXPECT_EQ(wrapper.should_truncate_line("abcdefghij", px(100), "…", TruncateFrom::End), std::nullopt);
  EXPECT_EQ(wrapper.should_truncate_line("abcdefghij", px(100), "…", TruncateFrom::Start), std::nullopt);
  EXPECT_NE(wrapper.should_truncate_line("abcdefghijk", px(100), "…", TruncateFrom::End), std::nullopt);
}

TEST_F(LineWrapperTest, FromTheEndTheKeptPrefixAndMarkerAreNarrowerThanTheWidth) {
  LineWrapper wrapper = wrapper_at(10);
  Hsla red = rgb(0xff0000);
  auto cut = wrapper.truncate_line(SharedString("abcdefghijklmnopqrst"), px(52), "…", {run(20, red)},
                                   TruncateFrom::End);
  EXPECT_TRUE(cut.truncated);
  EXPECT_EQ(cut.text, "abcdefghi…");
  ASSERT_EQ(cut.runs.size(), 1u);
  EXPECT_EQ(cut.runs[0].len, cut.text.size());
  EXPECT_EQ(cut.runs[0].color, red);
}

TEST_F(LineWrapperTest, FromTheEndRunsBeyondTheCutAreDropped) {
  LineWrapper wrapper = wrapper_at(10);
  Hsla red = rgb(0xff0000);
  Hsla blue = rgb(0x0000ff);
  // Cut after "abcd": the marker takes the style of the run the cut falls in.
  auto cut = wrapper.truncate_line(SharedString("abcdefghij"), px(27), "…", {run(3, red), run(7, blue)},
                                   TruncateFrom::End);
  EXPECT_EQ(cut.text, "abcd…");
  ASSERT_EQ(cut.runs.size(), 2u);
  EXPECT_EQ(cut.runs[0].len, 3u);
  EXPECT_EQ(cut.runs[1].len, 4u);
  EXPECT_EQ(cut.runs[1].color, blue);
}

TEST_F(LineWrapperTest, FromTheStartWithTheCutInTheSecondRun) {
  LineWrapper wrapper = wrapper_at(10);
  Hsla red = rgb(0xff0000);
  Hsla blue = rgb(0x0000ff);
  auto cut = wrapper.truncate_line(SharedString("abcdefghij"), px(32), "…", {run(4, red), run(6, blue)},
                                   TruncateFrom::Start);
  EXPECT_EQ(cut.text, "…fghij");
  ASSERT_EQ(cut.runs.size(), 1u);
  EXPECT_EQ(cut.runs[0].len, cut.text.size());
  EXPECT_EQ(cut.runs[0].color, blue);
}

TEST_F(LineWrapperTest, FromTheStartWithTheCutInTheFirstRun) {
  LineWrapper wrapper = wrapper_at(10);
  Hsla red = rgb(0xff0000);
  Hsla blue = rgb(0x0000ff);
  auto cut = wrapper.truncate_line(SharedString("abcdefghij"), px(42), "…", {run(4, red), run(6, blue)},
                                   TruncateFrom::Start);
  EXPECT_EQ(cut.text, "…defghij");
  ASSERT_EQ(cut.runs.size(), 2u);
  EXPECT_EQ(cut.runs[0].len, 4u);  // the marker and "d"
  EXPECT_EQ(cut.runs[0].color, red);
  EXPECT_EQ(cut.runs[1].len, 6u);
  EXPECT_EQ(cut.runs[1].color, blue);
}

TEST_F(LineWrapperTest, MultiByteCharactersAreCutBetweenCharacters) {
  LineWrapper wrapper = wrapper_at(10);
  std::vector<TextRun> runs{run(10, black())};
  EXPECT_EQ(wrapper.truncate_line(SharedString("ééééé"), px(17), "…", runs, TruncateFrom::End).text, "éé…");
  EXPECT_EQ(wrapper.truncate_line(SharedString("ééééé"), px(17), "…", runs, TruncateFrom::Start).text, "…éé");
}

TEST_F(LineWrapperTest, ALineThatFitsComesBackAsItWas) {
  LineWrapper wrapper = wrapper_at(10);
  SharedString line("short");
  auto kept = wrapper.truncate_line(line, px(100), "…", {run(5, black())}, TruncateFrom::End);
  EXPECT_FALSE(kept.truncated);
  EXPECT_EQ(kept.text.data(), line.data());
  ASSERT_EQ(kept.runs.size(), 1u);
  EXPECT_EQ(kept.runs[0].len, 5u);
}

}  // namespace
}  // namespace duve
