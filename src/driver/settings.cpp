// Settings: defaults and the reading of a run's options.
#include "driver/settings.h"

#include "driver/run_state.h"

namespace taviren::driver {

// Copies values without checking them, so ranges must be settled beforehand. The chroma weight has
// no option and is left as it was.
void apply_options(Settings& s, const Options& o) {
  s.output_mode = o.output_mode;
  s.left_offset = o.left_offset;
  s.clear_mode = o.clear_mode;
  s.palette_source = o.palette_source;
  s.reduction_algorithm = o.reduction_algorithm;
  s.error_limit = o.error_limit;
  s.flicker_limit = o.flicker_limit;
  s.cutoff_rate = o.cutoff_rate;
  s.region_selection = o.region_selection;
  s.output_file = o.output_file;
  s.detail_level = o.detail_level;
}

void init_settings(RunState& run) {
  // The reset must come first, since it replaces the settings whole and would wipe the defaults
  // stored below.
  reset_run_state(run);
  apply_options(run.settings, Options{});
  run.settings.chroma_weight = 1;
}

ParsedArguments read_run_options(const RunState& run) {
  if (!run.given_options) return parse_viewer_arguments(run.arguments);
  ParsedArguments out;
  out.options = *run.given_options;
  // Matches the parser, where a negative -i value also becomes 1.
  if (out.options.detail_level < 0) out.options.detail_level = 1;
  out.offending = refused_option(out.options);
  const std::string name(run.given_name.c_str());  // a name ends at its first NUL
  // A refused option is reported ahead of an overlong name, as only one offender can be returned.
  if (out.offending.empty() && name.size() > kMaxArgumentName) out.offending = name;
  out.result = out.offending.empty() ? ArgumentsResult::ok : ArgumentsResult::invalid;
  // On refusal the name stays empty, though the options are still filled in.
  if (out.result == ArgumentsResult::ok) out.file_name = name;
  return out;
}

}  // namespace taviren::driver
