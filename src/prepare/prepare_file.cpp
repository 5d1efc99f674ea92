#include "prepare/prepare_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "prepare/hint_placement.h"
#include "prepare/jpeg_layout.h"
#include "prepare/output_names.h"
#include "prepare/viewer_runs.h"
#include "port/file_names.h"
#include "port/output_file.h"
#include "port/transcode.h"
#include "taviren/search.h"

namespace taviren::prepare {
namespace {

struct Input {
  std::vector<uint8_t> bytes;
  mode_t mode = 0;
  std::string error;
};

Input read_input(const std::string& name) {
  Input in;
  // Without waiting: a FIFO would block the open until a writer came, and
  // it is refused below anyway.
  const int fd = open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    in.error = std::string("cannot open it: ") + std::strerror(errno);
    return in;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    in.error = "it is not a regular file";
    close(fd);
    return in;
  }
  in.mode = st.st_mode & 07777;
  in.bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  for (;;) {
    if (got == in.bytes.size()) in.bytes.resize(got + 65536);  // it grew while read
    const ssize_t n = read(fd, in.bytes.data() + got, in.bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      in.error = std::string("cannot read it: ") + std::strerror(errno);
      break;
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  in.bytes.resize(got);
  close(fd);
  return in;
}

FileResult failed(std::string reason, std::vector<std::string> notes = {}) {
  return {FileStatus::failed, std::move(reason), std::move(notes)};
}

FileResult stopped_or_failed(const ViewerOutcome& o, std::vector<std::string> notes) {
  if (o.interrupted) return {FileStatus::interrupted, "", std::move(notes)};
  return failed(o.reason, std::move(notes));
}

std::vector<uint8_t> rgb_bytes(const Palette16& palette) {
  std::vector<uint8_t> out;
  for (const auto& entry : palette)
    for (uint8_t c : entry) out.push_back(static_cast<uint8_t>(c / 16));
  return out;
}

// The palette of a palette or pairs hint: the search's, or that of the
// viewer's own run with the options. `plain` holds no hint.
ViewerOutcome palette_for(const SharedBytes& plain, const std::string& name, const PrepareOptions& options,
                          const std::atomic<bool>& stop) {
  if (!options.search) return viewer_palette(plain, name, options.viewer, stop);
  const BuiltinPalettes builtins = builtin_palettes(plain, name, options.viewer, stop);
  ViewerOutcome o = builtins.outcome;
  if (!o.ok) return o;
  if (builtins.grey) {
    o.palette = builtins.palettes[0];  // the grey ramp: nothing to search
    return o;
  }
  SearchRequest request;
  request.options = options.viewer;
  // -p0 names no routine to start from: the viewer's default then.
  if (options.viewer.palette_source >= 1) request.start_routine = options.viewer.palette_source;
  request.stop = &stop;
  const PaletteSearch found = search_palette(builtins.picture, builtins.palettes, request);
  if (found.stopped) return {false, true, "interrupted", {}};
  o.palette = found.palette;
  return o;
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Writes `bytes` as the whole of `given` with `mode` and on the disk before
// it takes the name; "" when written, else why not, with the old file as it
// was. A link is followed to the file it names, which is replaced; anything
// but a regular file is left alone. A batch stopped by force leaves nothing
// half written behind: the bytes have no name until they are whole.
std::string write_safely(const std::string& given, const std::vector<uint8_t>& bytes, mode_t mode) {
  std::string target = given;
  struct stat st {};
  if (lstat(given.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char resolved[PATH_MAX];
    if (realpath(given.c_str(), resolved) == nullptr)
      return "cannot follow the link " + given + ": " + std::strerror(errno);
    target = resolved;
  }
  if (stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return target + " is not a regular file, and is left alone";
  port::OutputRules rules;
  rules.refuse_read_only = false;  // --in-place asked before; --out replaces its own copies
  rules.mode = static_cast<int>(mode & 07777);
  rules.sync = true;
  std::string reason;
  port::OutputStep step = port::OutputStep::none;
  if (port::write_output_file(target, bytes.data(), bytes.size(), reason, rules, &step)) return "";
  switch (step) {
    case port::OutputStep::open: return "cannot make a temporary file in " + folder_of(target) + ": " + reason;
    case port::OutputStep::place: return "cannot put " + target + " in place: " + reason;
    default: return "cannot write " + target + ": " + reason;
  }
}

// The copy and, with --rgb, its .rgb file; "" when written.
std::string write_outputs(const FileJob& job, const PrepareOptions& options, const std::vector<uint8_t>& out,
                          bool changed, mode_t mode, const Palette16& palette) {
  if (changed)
    if (std::string reason = write_safely(job.target, out, mode); !reason.empty()) return reason;
  if (options.write_rgb) {
    const std::string rgb = port::palette_file_name(job.target);
    struct stat st {};
    const mode_t rgb_mode = stat(rgb.c_str(), &st) == 0 ? (st.st_mode & 07777) : mode;
    return write_safely(rgb, rgb_bytes(palette), rgb_mode);
  }
  return "";
}

}  // namespace

FileResult prepare_file(const FileJob& job, const PrepareOptions& options, const std::atomic<bool>& stop) {
  const Input in = read_input(job.input);
  if (!in.error.empty()) return failed(in.error);
  // A file its owner made read-only is not replaced behind their back,
  // though the folder would allow the rename. (Root may write anything, so
  // the mode's write bits count as well.)
  if (options.in_place && ((in.mode & 0222) == 0 || faccessat(AT_FDCWD, job.input.c_str(), W_OK, AT_EACCESS) != 0))
    return failed("it is read-only, so it is left as it is");
  // A progressive or arithmetic-coded file becomes the baseline file of the
  // same coefficients, which the viewer reads in one pass with the hint.
  // --strip only takes segments out and keeps the coding; the check reads
  // its conversion, as the viewer will.
  port::TranscodeBounds bounds;
  bounds.max_memory = options.max_memory;
  const auto convert = [&](const std::vector<uint8_t>& bytes) {
    return port::transcode(bytes.data(), bytes.size(), bounds, &stop);
  };
  port::Transcoded baseline;
  if (!options.strip) {
    baseline = convert(in.bytes);
    if (baseline.outcome == port::Transcoded::Outcome::stopped) return {FileStatus::interrupted, "", {}};
    if (baseline.outcome == port::Transcoded::Outcome::refused) return failed(baseline.reason);
  }
  const bool is_converted = baseline.outcome == port::Transcoded::Outcome::converted;
  const std::vector<uint8_t>& source = is_converted ? baseline.bytes : in.bytes;
  const Layout layout = read_layout(source);
  const Placed plain = place_hint(source, layout, {});
  const std::vector<std::string>& notes = plain.notes;

  std::vector<uint8_t> out;
  Palette16 palette{};
  ViewerOutcome checked;
  if (options.strip) {
    out = plain.bytes;
    port::Transcoded shown = convert(out);
    if (shown.outcome == port::Transcoded::Outcome::stopped) return {FileStatus::interrupted, "", notes};
    if (shown.outcome == port::Transcoded::Outcome::refused) return failed(shown.reason, notes);
    const bool shown_converted = shown.outcome == port::Transcoded::Outcome::converted;
    checked = check_plain(std::make_shared<const std::vector<uint8_t>>(shown_converted ? std::move(shown.bytes) : out),
                          job.input, options.viewer, stop);
  } else {
    if (options.hint == HintKind::palette || options.hint == HintKind::pairs) {
      const ViewerOutcome chosen =
          palette_for(std::make_shared<const std::vector<uint8_t>>(plain.bytes), job.input, options, stop);
      if (!chosen.ok) return stopped_or_failed(chosen, notes);
      palette = chosen.palette;
    }
    out = place_hint(source, layout, hint_segment(options.hint, palette, options.text)).bytes;
    checked = check_hint(std::make_shared<const std::vector<uint8_t>>(out), job.input, options.viewer,
                         options.language, options.hint, palette, options.text, stop);
  }
  if (!checked.ok) return stopped_or_failed(checked, notes);
  // The viewer read it, but where the walk lost the markers before the
  // picture data no byte can be said to be kept in its place.
  if (!layout.problem.empty() && !layout.scan_seen) return failed("its markers cannot be followed: " + layout.problem, notes);
  if (stop.load()) return {FileStatus::interrupted, "", notes};

  // A file that --in-place would not change is not rewritten.
  const bool changed = !options.in_place || out != in.bytes;
  if (!changed && !options.write_rgb) return {FileStatus::unchanged, "", notes};
  const std::string reason = write_outputs(job, options, out, changed, in.mode, palette);
  if (!reason.empty()) return failed(reason, notes);
  return {FileStatus::written, "", notes, is_converted};
}

}  // namespace taviren::prepare
