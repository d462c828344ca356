// The routing records: provider and model choices, the routing defaults,
// selector overrides and the routing block.
#include "file_format/schemas.h"

namespace qz_settings::file_format {
namespace {

// The fields shared by selector overrides and tier overrides, each optional.
template <class R>
void add_override_fields(RecordBuilder<R>& b) {
  for (AiRoutingTarget t : kAllTargets) {
    b.field(enum_name(t), [t](auto& o) -> auto& { return o.choices[enum_index(t)]; },
            {.when = WriteWhen::IfPresent});
  }
  b.field("session_default_provider", &AiRoutingTierOverrides::session_default_provider, {.when = WriteWhen::IfPresent})
      .field("fast_provider", &AiRoutingTierOverrides::fast_provider, {.when = WriteWhen::IfPresent})
      .field("thorough_provider", &AiRoutingTierOverrides::thorough_provider, {.when = WriteWhen::IfPresent})
      .field("fast_inherits_session_default", &AiRoutingTierOverrides::fast_inherits_session_default,
             {.when = WriteWhen::IfPresent})
      .field("thorough_inherits_session_default", &AiRoutingTierOverrides::thorough_inherits_session_default,
             {.when = WriteWhen::IfPresent})
      .field("action_provider_overrides", &AiRoutingTierOverrides::action_provider_overrides,
             {.when = WriteWhen::IfNotEmpty})
      .field("per_provider_models", &AiRoutingTierOverrides::per_provider_models, {.when = WriteWhen::IfNotEmpty});
}

}  // namespace

const RecordDef<ProviderModelChoice>& RecordSchema<ProviderModelChoice>::def() {
  static const auto def = RecordBuilder<ProviderModelChoice>("struct ProviderModelChoice")
                              .field("provider", &ProviderModelChoice::provider, {.required = true})
                              .field("model_id", &ProviderModelChoice::model_id, {.required = true})
                              .build();
  return def;
}

const RecordDef<ProviderModelOverrides>& RecordSchema<ProviderModelOverrides>::def() {
  static const auto def =
      RecordBuilder<ProviderModelOverrides>("struct ProviderModelOverrides")
          .field("session_default", &ProviderModelOverrides::session_default, {.when = WriteWhen::IfPresent})
          .field("fast", &ProviderModelOverrides::fast, {.when = WriteWhen::IfPresent})
          .field("thorough", &ProviderModelOverrides::thorough, {.when = WriteWhen::IfPresent})
          .field("action_overrides", &ProviderModelOverrides::action_overrides, {.when = WriteWhen::IfNotEmpty})
          .build();
  return def;
}

const RecordDef<AiRoutingDefaults>& RecordSchema<AiRoutingDefaults>::def() {
  static const auto def = [] {
    RecordBuilder<AiRoutingDefaults> b("struct AiRoutingDefaults");
    for (AiRoutingTarget t : kAllTargets) {
      b.field(enum_name(t), [t](auto& d) -> auto& { return d.choices[enum_index(t)]; });
    }
    return b.field("session_default_provider", &AiRoutingDefaults::session_default_provider)
        .field("fast_provider", &AiRoutingDefaults::fast_provider)
        .field("thorough_provider", &AiRoutingDefaults::thorough_provider)
        .field("fast_inherits_session_default", &AiRoutingDefaults::fast_inherits_session_default,
               {.when = WriteWhen::IfFalse})
        .field("thorough_inherits_session_default", &AiRoutingDefaults::thorough_inherits_session_default,
               {.when = WriteWhen::IfFalse})
        .field("action_provider_overrides", &AiRoutingDefaults::action_provider_overrides,
               {.when = WriteWhen::IfNotEmpty})
        .field("per_provider_models", &AiRoutingDefaults::per_provider_models, {.when = WriteWhen::IfNotEmpty})
        .build();
  }();
  return def;
}

const RecordDef<AiRoutingSelector>& RecordSchema<AiRoutingSelector>::def() {
  static const auto def = RecordBuilder<AiRoutingSelector>("struct AiRoutingSelector")
                              .field("app_id", &AiRoutingSelector::app_id)
                              .field("project_id", &AiRoutingSelector::project_id)
                              .field("branch_pattern", &AiRoutingSelector::branch_pattern)
                              .build();
  return def;
}

const RecordDef<AiRoutingOverride>& RecordSchema<AiRoutingOverride>::def() {
  static const auto def = [] {
    RecordBuilder<AiRoutingOverride> b("struct AiRoutingOverride");
    b.field("selector", &AiRoutingOverride::selector);
    add_override_fields(b);
    return b.build();
  }();
  return def;
}

const RecordDef<AiRoutingTierOverrides>& RecordSchema<AiRoutingTierOverrides>::def() {
  static const auto def = [] {
    RecordBuilder<AiRoutingTierOverrides> b("struct AiRoutingTierOverrides");
    add_override_fields(b);
    return b.build();
  }();
  return def;
}

const RecordDef<AiRoutingSettings>& RecordSchema<AiRoutingSettings>::def() {
  static const auto def = RecordBuilder<AiRoutingSettings>("struct AiRoutingSettings")
                              .field("version", &AiRoutingSettings::version)
                              .field("defaults", &AiRoutingSettings::defaults)
                              .field("overrides", &AiRoutingSettings::overrides)
                              .build();
  return def;
}

}  // namespace qz_settings::file_format
