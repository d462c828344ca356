#include <gtest/gtest.h>

#include "settings/feature_labels.h"

namespace qz_settings {
namespace {

TEST(FeatureLabels, Normalisation) {
  EXPECT_EQ(normalize_feature_label("  **Fix   login**  "), "Fix login");
  EXPECT_EQ(normalize_feature_label("`word`"), "word");
  EXPECT_EQ(normalize_feature_label("-----"), std::nullopt);
  EXPECT_EQ(normalize_feature_label("   "), std::nullopt);

  std::string one_word(80, 'a');
  EXPECT_EQ(normalize_feature_label(one_word), std::string(72, 'a'));

  std::string late_space = std::string(50, 'b') + " " + std::string(29, 'c');
  EXPECT_EQ(normalize_feature_label(late_space), std::string(50, 'b'));
  std::string early_space = std::string(20, 'b') + " " + std::string(59, 'c');
  EXPECT_EQ(normalize_feature_label(early_space)->size(), 72u);

  std::string colon = std::string(40, 'x') + ":" + std::string(40, 'y');
  EXPECT_EQ(normalize_feature_label(colon), std::string(40, 'x'));
  std::string stop = std::string(40, 'x') + ". " + std::string(40, 'y');
  EXPECT_EQ(normalize_feature_label(stop), std::string(40, 'x') + ".");

  std::string wide;
  for (int i = 0; i < 80; ++i) wide += "é";
  EXPECT_EQ(normalize_feature_label(wide)->size(), 144u);  // 72 characters of 2 bytes
}

TEST(FeatureLabels, ResolvedLabelSources) {
  WorktreeFeatureLabel label;
  label.manual_label = "***";
  label.cached_pr_label = "Cached";
  label.automatic_label = "Auto";
  EXPECT_EQ(resolved_label(label, "Live", true, "branch"), (std::pair<std::string, FeatureLabelSource>{
                                                                "Auto", FeatureLabelSource::Automatic}));
  label.created_from_pr = true;
  EXPECT_EQ(resolved_label(label, "Live", true, "b").first, "Live");
  EXPECT_EQ(resolved_label(label, std::nullopt, true, "b").first, "Cached");
  EXPECT_EQ(resolved_label(label, std::nullopt, false, "b").first, "Auto");
  EXPECT_EQ(resolved_label({}, std::nullopt, true, ""),
            (std::pair<std::string, FeatureLabelSource>{"", FeatureLabelSource::Fallback}));
  EXPECT_EQ(resolved_label({}, std::nullopt, true, "--").first, "--");
}

TEST(FeatureLabels, ShellTabTitles) {
  std::optional<std::string> blank = "   ";
  normalize_shell_tab_custom_title(blank);
  EXPECT_EQ(blank, std::nullopt);
  std::optional<std::string> padded = " a ";
  normalize_shell_tab_custom_title(padded);
  EXPECT_EQ(padded, "a");
}

}  // namespace
}  // namespace qz_settings
