#include "settings/workspace.h"

#include "settings/runtime_paths.h"
#include "support/text.h"
#include "support/uuid.h"

namespace qz_settings {

Workspace Workspace::create(std::string name) {
  Workspace w;
  w.id = new_uuid_v4();
  w.name = std::move(name);
  return w;
}

Workspace Workspace::create_shared_context(std::string name, std::vector<SharedRepo> repos, AiSetupDepth depth) {
  Workspace w = create(std::move(name));
  w.workspace_type = SharedContextWorkspace{std::move(repos), {}, depth};
  return w;
}

std::optional<std::filesystem::path> Workspace::managed_dir() const {
  if (!shared_context()) return std::nullopt;
  auto base = runtime_quorvex_dir();
  if (!base) return std::nullopt;
  return *base / "workspaces" / safe_path_component(id);
}

}  // namespace qz_settings
