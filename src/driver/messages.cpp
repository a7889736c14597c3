#include "driver/messages.h"

namespace velm::messages {

namespace {

// Joins up to five pieces; those left out are empty and add nothing. The views may point into
// temporaries such as the result of number(), because those live until the end of the calling
// expression and the result is a copy. A message with more pieces has to join some of them first,
// as not_ready does.
std::string text(std::string_view a, std::string_view b = {}, std::string_view c = {},
                 std::string_view d = {}, std::string_view e = {}) {
  std::string joined;
  // One reservation for the whole length keeps the appends from growing the string step by step.
  joined.reserve(a.size() + b.size() + c.size() + d.size() + e.size());
  joined.append(a).append(b).append(c).append(d).append(e);
  return joined;
}

// With just these two overloads, a call with a plain int or unsigned is ambiguous and does not
// compile. Callers therefore widen first, as in std::int64_t{error} or std::uint64_t{percent}; the
// braces also reject a conversion that could lose a value.
std::string number(std::int64_t value) { return std::to_string(value); }
std::string number(std::uint64_t value) { return std::to_string(value); }

}  // namespace

std::string banner() { return "\nVELM Ver. 1.21 \nUtility for disk filling for OS/2 2.xx\n"; }

std::string usage(std::string_view program) {
  // The text opens with the banner, so a caller that shows the usage must not print the banner as
  // well. Each doubled backslash below is shown as one.
  return text(banner(), "\nUsage:\n", program,
              " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"
              "\nFill disk(s) in drive a: or b: (default a:)\n"
              "with file(s) in Path1 ... PathN.\n"
              "and generate an optional report of copied file(s) in filename.ext\n"
              "\nExample: VELM c:\\foo\\*.c e:\\csource\\velm\\*.cpp b:\n");
}

std::string creating_log(std::string_view name) {
  return text("Creation of log file:", name, " during file(s) copy ...\n");
}

std::string cannot_create_log(std::string_view name) {
  return text("\nError: Cannot create log file:", name, "\n");
}

std::string default_drive() {
  return "\nLast argument is not a valid disk: assumed default disk A:\n";
}

std::string memory_full() { return "\nSorry! Memory full.\n"; }

// Differs from memory_full by the missing exclamation mark, so merging the two would change what
// is shown.
std::string memory_full_later() { return "\nSorry Memory full.\n"; }

std::string analyzing() { return "\nAnalyzing file(s) ...\n"; }

// The argument is the smallest format that will do, and the size in the text is the limit that was
// passed: for ed_35 a file was larger than 1.44 Mb. The switch has no default label, so a compiler
// can warn about an enumerator without a case.
std::string format_needed(FloppyFormat format) {
  switch (format) {
    case FloppyFormat::ed_35:
      return "\nYou need at least an ED 3.5 disk, because a file bigger than 1.44 Mb has been "
             "detected\n";
    case FloppyFormat::hd_35:
      return "\nYou need at least an HD 3.5 disk, because a file bigger than 1.2 Mb has been "
             "detected\n";
    case FloppyFormat::hd_525:
      return "\nYou need at least an HD 5.25 disk, because a file bigger than 720 kb has been "
             "detected\n";
    // Leaves the switch for the last return, which also serves any value without a case, so every
    // path returns a text.
    case FloppyFormat::dd_35:
      break;
  }
  return "\nYou need at least a DD 3.5 disk, because a file bigger than 360 kb has been "
         "detected\n";
}

std::string starting_copy(std::int64_t files) {
  return text("Starting copy of ", number(files), " file(s)\n");
}

std::string disk_finished(std::uint64_t unused, std::int64_t remaining) {
  // The unused space and the count of files both come from the caller; nothing is worked out here.
  return text("\nUnused space on disk ...: ", number(unused), "\n", number(remaining),
              " remaining file(s)\n");
}

std::string insert_disk(char letter) {
  // A char does not convert to a string view, so the letter is made into a string of length one.
  // It is shown in the case it was given.
  return text("\nInsert a new disk in drive ", std::string(1, letter),
              ":\nPress ESC to STOP or any other key to continue ...\n");
}

std::string stopped_by_user() { return "\nProgam stopped by user.\n"; }

std::string no_key() { return "\nProgram stopped: no key could be read.\n"; }

std::string not_ready(char letter, std::string_view mapping, int error) {
  return text("Warning: Drive ", std::string(1, letter), ": not ready (", mapping,
              text("). Error:", number(std::int64_t{error}), "\n"));
}

std::string copying(std::string_view source, char letter) {
  return text("Copying ", source, " on drive ", std::string(1, letter), ":\n");
}

std::string copy_failed(int error) {
  return text("Warning: Copy Failed. Error:", number(std::int64_t{error}), "\n");
}

std::string summary(std::uint64_t last_unused, std::uint64_t total_before_last,
                    std::int64_t failed_copies) {
  std::string lines = text("\nUnused space on disk ...: ", number(last_unused), "\n\n");
  lines += failed_copies == 0
               ? std::string("\nAll files copied.\n")
               : text("\nWarning: ", number(failed_copies), " file(s) not copied.\n");
  lines += text("Unused total space (except last disk).....: ", number(total_before_last), "\n");
  lines +=
      text("Unused total space .......................: ", number(total_before_last + last_unused),
           "\n");
  return lines;
}

std::string standard_output_failed(std::string_view reason) {
  return text("velm: standard output: ", reason, "\n");
}

std::string log_disk_header(std::int64_t disk_number) {
  // The leading line feed sets each disk's group apart with a blank line, so a log also begins
  // with one. Disk 1 followed by log_copied for b.txt gives the exact log the dry-run test
  // expects.
  return text("\nDisk number ", number(disk_number), "\n");
}

std::string log_copied(std::string_view name) { return text(name, "\n"); }

std::string log_not_copied(std::string_view name) { return text(name, "Warning: Copy failed.\n"); }

}  // namespace velm::messages
