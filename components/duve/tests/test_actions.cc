#include "test_actions.h"

namespace {
constexpr std::string_view kRenameAliases[] = {"test::OldRename"};
}  // namespace

DUVE_REGISTER_ACTION(test_actions::Copy, "test::Copy", .documentation = "Copies the selection.");
DUVE_REGISTER_ACTION(test_actions::Paste, "test::Paste");
DUVE_REGISTER_ACTION(test_actions::Save, "test::Save");
DUVE_REGISTER_ACTION(test_actions::SaveAll, "test::SaveAll");
DUVE_REGISTER_ACTION(test_actions::Close, "test::Close");
DUVE_REGISTER_ACTION(test_actions::Rename, "test::Rename", .deprecated_aliases = kRenameAliases,
                     .deprecation_message = "use test::Rename");
DUVE_REGISTER_ACTION(test_actions::Open, "test::Open");
