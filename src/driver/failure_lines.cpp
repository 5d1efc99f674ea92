// The English lines of failed runs, one for each message that ends a run
// with exit code 2, 3 or 4.
#include "driver/failure_lines.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "common/messages.h"
#include "driver/run_state.h"
#include "jpeg/decode/byte_reader.h"

namespace taviren {
namespace {

std::string printed(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string printed(const char* format, ...) {
  // Longer text is cut to 1023 characters, so a very long file name can cost the end of the
  // sentence; vsnprintf still ends it with a NUL.
  char line[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  return line;
}

// The first bytes of the picture, from memory or read anew from the file.
std::string what_the_file_is(const RunState& run) {
  // Sixteen bytes cover every signature kind_of_file looks for: the furthest, WEBP at offset 8,
  // ends after 12.
  unsigned char head[16] = {};
  size_t got = 0;
  if (run.entropy.input.memory != nullptr) {
    got = run.entropy.input.memory_size < 16 ? static_cast<size_t>(run.entropy.input.memory_size) : 16;
    std::memcpy(head, run.entropy.input.memory, got);
  } else {
    // A descriptor of its own starts at byte 0 and leaves the run's input where it stopped.
    const int fd = open(run.file_name.data(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      const ssize_t n = read(fd, head, sizeof head);
      got = n > 0 ? static_cast<size_t>(n) : 0;
      close(fd);
    }
  }
  return kind_of_file(head, got);
}

// The name of a frame marker's process.
const char* process_of(int marker) {
  // 0xC4, 0xC8 and 0xCC lie in this range but name no frame process; like the sequential 0xC0 and
  // 0xC1 they give nullptr, and explain_failure then prints the marker in hex.
  switch (marker) {
    case 0xC2: return "a progressive JPEG";
    case 0xC3: return "a lossless JPEG";
    case 0xC5: return "a hierarchical JPEG";
    case 0xC6: return "a hierarchical progressive JPEG";
    case 0xC7: return "a hierarchical lossless JPEG";
    case 0xC9: return "an arithmetic-coded JPEG";
    case 0xCA: return "an arithmetic-coded progressive JPEG";
    case 0xCB: return "an arithmetic-coded lossless JPEG";
    case 0xCD: case 0xCE: case 0xCF: return "an arithmetic-coded hierarchical JPEG";
    default: return nullptr;
  }
}

constexpr char kShownKinds[] = "the viewer shows baseline and extended sequential Huffman JPEG files only";

}  // namespace

// Signatures are tried before the text test because some are printable themselves: GIF89a would
// otherwise pass as text. An empty result means the kind is unknown.
std::string kind_of_file(const unsigned char* b, size_t n) {
  const auto starts = [&](const char* magic, size_t at = 0) {
    const size_t len = std::strlen(magic);
    // The length test comes first so that memcmp stays within the n bytes given: WEBP at 8 needs n
    // of at least 12.
    return n >= at + len && std::memcmp(b + at, magic, len) == 0;
  };
  if (starts("\x89PNG")) return "a PNG picture";
  if (starts("GIF8")) return "a GIF picture";
  if (starts("BM")) return "a BMP picture";
  if (starts("RIFF") && starts("WEBP", 8)) return "a WebP picture";
  if (starts("II*") || starts("MM\x00*")) return "a TIFF picture";
  if (starts("%PDF")) return "a PDF document";
  if (starts("ftyp", 4)) return "an HEIF or MP4 file";
  if (starts("PK\x03\x04")) return "a ZIP archive";
  if (n == 0) return "empty";
  bool text = true;
  // Bytes from 0x80 up count as text too, so a head in UTF-8 or Shift-JIS passes; a single byte
  // below 0x20 other than newline, return or tab fails it.
  for (size_t i = 0; i < n; ++i) text = text && (b[i] >= 0x20 || b[i] == '\n' || b[i] == '\r' || b[i] == '\t');
  return text ? "text" : "";
}

std::string folder_explanation(const std::string& given) {
  struct stat st {};
  // stat follows symbolic links, so a link to a folder counts as one; a name it cannot look up
  // gives an empty string, as a plain file does.
  if (given.empty() || stat(given.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return "";
  return given + " is a folder, not a JPEG file: taviren --slideshow " + given + " shows the pictures in it";
}

// Picks the sentence by comparing the message pointer, not its text, so a Failure must carry the
// msg constant itself; a copy of the same words would end at the general lines at the bottom. A
// new message needs its own test here, or it is reported as unreadable data.
std::string explain_failure(const RunState& run, const Failure& failure) {
  const char* format = failure.message;
  if (format == nullptr) return "";  // Ctrl-C
  // Where the reader that failed stood: the run's own, or a worker's.
  const int64_t position = failure.position >= 0 ? failure.position : decode::input_position(run.entropy.input);
  // The error number comes from the failure, not from errno, which later calls may have changed.
  const int os_error = failure.os_error;
  // A line already set on the run wins over all the wording below, but not over the silent Ctrl-C
  // end above.
  if (run.explanation) return *run.explanation;
  const std::string file = run.file_name[0] != '\0' ? run.file_name.data() : "the file";
  const char* reason = std::strerror(os_error);
  namespace m = msg;
  if (format == m::bad_parameter) {
    const char* arg = failure.text ? failure.text->c_str() : "";
    return printed("bad option or argument %s (taviren -? lists the viewer's options, taviren --help all)", arg);
  }
  if (format == m::no_file_name) return "no file name given: taviren [options] FILE.jpg";
  if (format == m::cannot_open_jpeg) return printed("cannot open %s: %s", file.c_str(), reason);
  if (format == m::jpeg_read_error) return printed("cannot read %s: %s", file.c_str(), reason);
  if (format == m::jpeg_ended_early) {
    // Without a start-of-image marker the first bytes decide the wording, so a PNG named as a JPEG
    // is called a PNG; with the marker seen, the file is a JPEG that stops too soon.
    if (!run.entropy.decoder.soi_seen) {
      const std::string kind = what_the_file_is(run);
      if (kind == "empty") return printed("%s is empty, not a JPEG file", file.c_str());
      if (!kind.empty()) return printed("%s is not a JPEG file (it looks like %s)", file.c_str(), kind.c_str());
      return printed("%s is not a JPEG file: it has no start-of-image marker", file.c_str());
    }
    return printed("%s ends early, after %lld bytes: the file is cut short", file.c_str(), static_cast<long long>(position));
  }
  if (format == m::unsupported_format || format == m::frame_not_found) {
    // What numbers holds depends on the message: a marker here, width and height for
    // bad_image_size.
    const int marker = failure.numbers[0];
    if (const char* process = process_of(marker)) {
      // These three --transcode converts; the others no tool can.
      if (marker == 0xC2 || marker == 0xC9 || marker == 0xCA)
        return printed("%s is %s: show it with --transcode", file.c_str(), process);
      return printed("%s is %s: %s", file.c_str(), process, kShownKinds);
    }
    return printed("%s has no frame header the viewer can read (marker 0x%02X where one belongs)", file.c_str(), marker);
  }
  if (format == m::no_12_bit || format == m::bad_precision)
    return printed("%s has samples of more than 8 bits: the viewer shows 8-bit JPEG files only", file.c_str());
  if (format == m::bad_image_size) {
    const int w = failure.numbers[0], h = failure.numbers[1];
    return printed("%s declares a picture of %d x %d pixels, which cannot be shown", file.c_str(), w, h);
  }
  if (format == m::out_of_memory)
    return printed("not enough memory for the %d x %d picture of %s", run.entropy.decoder.image_width, run.entropy.decoder.image_height,
                   file.c_str());
  if (format == m::unknown_color_space || format == m::too_many_components)
    return printed("%s has a colour space the viewer cannot show (it shows grey and YCbCr pictures)", file.c_str());
  if (format == m::non_interleave_unsupported)
    return printed("%s stores its colours in separate scans, which the viewer cannot show", file.c_str());
  // The palette-file messages take the name from run.scratch, so nothing may overwrite that buffer
  // between the failure and this call.
  if (format == m::cannot_open_rgb)
    return printed("cannot open the palette file %s that -p0 reads: %s", run.scratch.data(), reason);
  if (format == m::rgb_too_short) return printed("the palette file %s is shorter than 48 bytes", run.scratch.data());
  if (format == m::cannot_create_rgb) return printed("cannot write the palette file %s", run.scratch.data());
  // Without this case the run would fall through to the lines below, which blame the file's data.
  if (format == m::too_many_colors) return "";  // exit code 0: the viewer's own word is enough
  // Every other refusal is of the data itself.
  if (position >= 0)
    return printed("%s holds JPEG data the viewer cannot read (near byte %lld): it is damaged or of a kind not supported",
                   file.c_str(), static_cast<long long>(position));
  return printed("%s holds JPEG data the viewer cannot read: it is damaged or of a kind not supported", file.c_str());
}

}  // namespace taviren
