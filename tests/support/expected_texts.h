// What velm prints and logs, written out here independently of the program,
// so that a changed or misspelt text in the program fails a test.
#pragma once

#include <cstdint>
#include <string>

namespace velm::expected {

// Spells out the console and log texts, as constants where the wording is fixed and as functions
// where a name, number or drive letter goes in. Each text carries its own line breaks, leading
// blank lines included, so a test can join the pieces in the order of output and compare the
// whole. The summaries work out the total from the two figures they are given, so the figures in
// an expected text agree with each other.
inline const std::string banner = "\nVELM Ver. 1.21 \nUtility for disk filling for OS/2 2.xx\n";

// Starts with the banner, so a test that expects the usage text must not add the banner again. The
// program name goes in as given, while the example line says VELM whatever the name is.
inline std::string usage(const std::string& program) {
  return banner +
         "\n"
         "Usage:\n" +
         program +
         " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"
         "\n"
         "Fill disk(s) in drive a: or b: (default a:)\n"
         "with file(s) in Path1 ... PathN.\n"
         "and generate an optional report of copied file(s) in filename.ext\n"
         "\n"
         "Example: VELM c:\\foo\\*.c e:\\csource\\velm\\*.cpp b:\n";
}

// The name follows the colon directly, without a blank.
inline std::string creating_log(const std::string& name) {
  return "Creation of log file:" + name + " during file(s) copy ...\n";
}
inline std::string cannot_create_log(const std::string& name) {
  return "\nError: Cannot create log file:" + name + "\n";
}
inline const std::string assumed_a =
    "\nLast argument is not a valid disk: assumed default disk A:\n";

inline const std::string analyzing = "\nAnalyzing file(s) ...\n";
// The four texts that follow go from the largest disk down. Each names the smallest kind that will
// do and the capacity that was exceeded: over 1.44 Mb asks for ED, over 1.2 Mb for HD 3.5.
inline const std::string ed_35 =
    "\nYou need at least an ED 3.5 disk, because a file bigger than 1.44 Mb has been detected\n";
inline const std::string hd_35 =
    "\nYou need at least an HD 3.5 disk, because a file bigger than 1.2 Mb has been detected\n";
inline const std::string hd_525 =
    "\nYou need at least an HD 5.25 disk, because a file bigger than 720 kb has been detected\n";
inline const std::string dd_35 =
    "\nYou need at least a DD 3.5 disk, because a file bigger than 360 kb has been detected\n";

inline std::string split_hint(unsigned kb) {
  return "Use --split to cut a file larger than a " + std::to_string(kb) +
         " KB disk into pieces (with --dry-run or a numbered image series)\n";
}

// The wording stays the same for one file: start(1) gives "Starting copy of 1 file(s)".
inline std::string start(std::int64_t files) {
  return "Starting copy of " + std::to_string(files) + " file(s)\n";
}
// The literal has to be a std::string before the letter is added: a plain literal plus a char
// would move the pointer instead of appending.
inline std::string prompt(char letter = 'A') {
  return std::string("\nInsert a new disk in drive ") + letter +
         ":\nPress ESC to STOP or any other key to continue ...\n";
}
inline std::string copying(const std::string& source, char letter = 'A') {
  return "Copying " + source + " on drive " + letter + ":\n";
}
// Opens with the same line as the summary but has no blank line after it, since the count of
// remaining files follows at once.
inline std::string next_disk(std::uint64_t unused, std::int64_t remaining) {
  return "\nUnused space on disk ...: " + std::to_string(unused) + "\n" +
         std::to_string(remaining) + " remaining file(s)\n";
}
// With the unused figures as text, "N" where a test masks them.
inline std::string summary_text(const std::string& last, const std::string& before_last,
                                const std::string& total, std::int64_t failed = 0) {
  // failed chooses the middle line: 0 gives "All files copied.", 2 gives "Warning: 2 file(s) not
  // copied."
  return "\nUnused space on disk ...: " + last + "\n\n" +
         (failed == 0 ? std::string("\nAll files copied.\n")
                      : "\nWarning: " + std::to_string(failed) + " file(s) not copied.\n") +
         "Unused total space (except last disk).....: " + before_last + "\n" +
         "Unused total space .......................: " + total + "\n";
}
// With last 512 and before_last 1024 the total line reads 1536.
inline std::string summary(std::uint64_t last, std::uint64_t before_last, std::int64_t failed = 0) {
  return summary_text(std::to_string(last), std::to_string(before_last),
                      std::to_string(before_last + last), failed);
}
// The summary of a run that ended at a disk that never loaded, or at a blank one that took
// nothing and was given up: no line for that disk; the totals count the disks before it,
// `last` the last of them.
inline std::string summary_after_unloaded(std::uint64_t last, std::uint64_t before_last,
                                          std::int64_t failed) {
  // The warning is there even when failed is 0. With last 200 and before_last 1000 the totals read
  // 1000 and 1200.
  return "\nWarning: " + std::to_string(failed) + " file(s) not copied.\n" +
         "Unused total space (except last disk).....: " + std::to_string(before_last) + "\n" +
         "Unused total space .......................: " + std::to_string(before_last + last) + "\n";
}
inline const std::string stopped = "\nProgam stopped by user.\n";
inline const std::string no_key = "\nProgram stopped: no key could be read.\n";
// not_ready("/mnt/a", 5) gives "Warning: Drive A: not ready (/mnt/a). Error:5".
inline std::string not_ready(const std::string& mapping, int error, char letter = 'A') {
  return std::string("Warning: Drive ") + letter + ": not ready (" + mapping +
         "). Error:" + std::to_string(error) + "\n";
}
inline std::string copy_failed(int error) {
  return "Warning: Copy Failed. Error:" + std::to_string(error) + "\n";
}

inline std::string no_room(const std::string& source, int error) {
  return "Warning: No room for " + source + " on this disk. Error:" + std::to_string(error) + "\n";
}
// The default 13 is EACCES on Linux.
inline std::string cannot_replace(const std::string& source, int error = 13) {
  return "Warning: Cannot replace " + source + " on this disk. Error:" + std::to_string(error) +
         "\n";
}
inline std::string changed(const std::string& source) {
  return "Warning: " + source + " changed since it was measured.\n";
}
inline std::string description_not_written(const std::string& source, int error) {
  return "Warning: Cannot write the description of " + source + ". Error:" + std::to_string(error) +
         "\n";
}
inline std::string fits_on_no(const std::string& source, unsigned kb) {
  return "Warning: " + source + " fits on no " + std::to_string(kb) + " KB disk.\n";
}
inline std::string disk_image(std::int64_t number, const std::string& image) {
  return "\nDisk " + std::to_string(number) + ": image " + image + "\n";
}
// Unlike disk_image, this names a floppy size and no image file.
inline std::string disk_planned(std::int64_t number, unsigned kb) {
  return "\nDisk " + std::to_string(number) + ": simulated " + std::to_string(kb) + " KB floppy\n";
}
inline std::string would_copy(const std::string& source, char letter = 'A') {
  return "Would copy " + source + " on drive " + letter + ":\n";
}
// Has no count of failures. With last 100, before_last 50 and disks 2 the totals read 50 and 150,
// followed by "Disks needed: 2".
inline std::string planned_summary(std::uint64_t last, std::uint64_t before_last,
                                   std::int64_t disks) {
  return "\nUnused space on disk ...: " + std::to_string(last) +
         "\n\n\nAll files would be copied.\nUnused total space (except last disk).....: " +
         std::to_string(before_last) +
         "\nUnused total space .......................: " + std::to_string(before_last + last) +
         "\n\nDisks needed: " + std::to_string(disks) + "\n";
}

// Copy log records.
inline std::string log_disk(std::int64_t number) {
  return "\nDisk number " + std::to_string(number) + "\n";
}
// Differs from the console's copy_failed: a small f and no error number.
inline const std::string log_failed = "Warning: Copy failed.\n";

}  // namespace velm::expected
