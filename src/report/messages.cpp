#include "report/messages.h"

#include <algorithm>

#include "drives/floppy_formats.h"
#include "names/shown_name.h"
#include "names/text_columns.h"
#include "report/message_text.h"

namespace velm::messages {

std::string banner() {
  return "\nVELM Ver. " VELM_VERSION " \nUtility for disk filling for OS/2 2.xx\n";
}

std::string usage(std::string_view program) {
  return text(banner(), "\nUsage:\n", program,
              " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"
              "\nFill disk(s) in drive a: or b: (default a:)\n"
              "with file(s) in Path1 ... PathN.\n"
              "and generate an optional report of copied file(s) in filename.ext\n"
              "\nExample: VELM c:\\foo\\*.c e:\\csource\\velm\\*.cpp b:\n");
}

std::string creating_log(std::string_view name) {
  return text("Creation of log file:", shown_name(name), " during file(s) copy ...\n");
}

std::string cannot_create_log(std::string_view name) {
  return text("\nError: Cannot create log file:", shown_name(name), "\n");
}

std::string default_drive() {
  return "\nLast argument is not a valid disk: assumed default disk A:\n";
}

std::string memory_full() { return "\nSorry! Memory full.\n"; }

std::string memory_full_later() { return "\nSorry Memory full.\n"; }

std::string analyzing() { return "\nAnalyzing file(s) ...\n"; }

std::string not_found(std::string_view path) {
  return text("Warning: ", shown_name(path), " not found.\n");
}

std::string directory_without_r(std::string_view path) {
  return text("Warning: ", shown_name(path), " is a directory: not copied without -r.\n");
}

std::string hidden_name(std::string_view path) {
  return text("Warning: ", shown_name(path), " is hidden: not copied.\n");
}

std::string description_list_named(std::string_view path) {
  return text("Warning: ", shown_name(path),
              " is a description list: its lines go with their files.\n");
}

std::string not_regular_file(std::string_view path) {
  return text("Warning: ", shown_name(path), " is not a regular file: not copied.\n");
}

std::string holds_nothing(std::string_view path) {
  return text("Warning: ", shown_name(path), " holds nothing to copy.\n");
}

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
    case FloppyFormat::dd_35:
      break;
  }
  return "\nYou need at least a DD 3.5 disk, because a file bigger than 360 kb has been "
         "detected\n";
}

std::string split_hint(unsigned format_kb) {
  return text("Use --split to cut a file larger than a ", number(std::uint64_t{format_kb}),
              " KB disk into pieces (with --dry-run or a numbered image series)\n");
}

std::string link_not_followed(std::string_view path) {
  return text("Warning: ", shown_name(path), " is a link to a directory: not followed.\n");
}

std::string cannot_read_directory(std::string_view path, int error) {
  return text("Warning: Cannot read directory ", shown_name(path),
              ". Error:", number(std::int64_t{error}), "\n");
}

std::string list_named_folder(std::string_view path) {
  return text("Warning: ", shown_name(path),
              " is a folder named like a description list: not copied.\n");
}

std::string link_to_nothing(std::string_view path) {
  return text("Warning: ", shown_name(path), " is a link that leads to no file: not copied.\n");
}

std::string image_of_run(std::string_view path) {
  return text("Warning: ", shown_name(path), " is an image of this run: not copied.\n");
}

std::string piece_name_taken(std::string_view path, std::string_view other) {
  return text("Warning: ", shown_name(path), " is not cut into pieces: ", shown_name(other),
              " has the name of one of them.\n");
}

std::string too_many_pieces(std::string_view path) {
  return text("Warning: ", shown_name(path),
              " is not cut into pieces: it would need more than 999.\n");
}

std::string long_dos_paths(std::int64_t count, std::string_view first) {
  return text("Warning: ", number(count),
              " path(s) on the disk are longer than DOS reads (64 characters of folders), the "
              "first: ",
              shown_name(first), "\n");
}

std::string same_fat_path(std::string_view path, std::string_view other) {
  return text("Warning: ", shown_name(path), " and ", shown_name(other),
              " are the same path on a FAT disk.\n");
}

std::string starting_copy(std::int64_t files) {
  return text("Starting copy of ", number(files), " file(s)\n");
}

std::string disk_finished(std::uint64_t unused, std::int64_t remaining) {
  return text("\nUnused space on disk ...: ", number(unused), "\n", number(remaining),
              " remaining file(s)\n");
}

std::string insert_disk(char letter) {
  return text("\nInsert a new disk in drive ", std::string(1, letter),
              ":\nPress ESC to STOP or any other key to continue ...\n");
}

std::string stopped_by_user() { return "\nProgam stopped by user.\n"; }

std::string no_key() { return "\nProgram stopped: no key could be read.\n"; }

std::string not_ready(char letter, std::string_view mapping, int error) {
  return text("Warning: Drive ", std::string(1, letter), ": not ready (", shown_name(mapping),
              text("). Error:", number(std::int64_t{error}), "\n"));
}

std::string drive_not_set(char letter, std::string_view device) {
  const std::string variable = text("VELM_DRIVE_", std::string(1, letter));
  return text(
      text("Note: ", variable, " is not set, and ", shown_name(device), " does not exist.\n"),
      text(variable, " names the drive: an image (", variable, "=disk.img), a numbered\n"),
      text("series of images (", variable, "='disk%02d.img'), a folder or a device;\n"),
      "see \"Floppy images\" in the README, or DRIVES in man velm.\n");
}

std::string label_kept(std::string_view image) {
  return text("Warning: ", shown_name(image),
              " was there before and keeps its label: --label labels the images velm makes.\n");
}

std::string disk_done(std::int64_t disk_number, std::int64_t files, std::uint64_t bytes,
                      std::string_view image) {
  return text("Disk ", number(disk_number), ": ", number(files),
              text(" file(s), ", number(bytes), " bytes used",
                   image.empty() ? std::string() : text(", image ", shown_name(image)), "\n"));
}

std::string disk_image(std::int64_t disk_number, std::string_view image) {
  return text("\nDisk ", number(disk_number), ": image ", shown_name(image), "\n");
}

std::string disk_planned(std::int64_t disk_number, unsigned format_kb) {
  return text("\nDisk ", number(disk_number), ": simulated ", number(std::uint64_t{format_kb}),
              " KB floppy\n");
}

std::string copying(std::string_view source, char letter) {
  return text("Copying ", shown_name(source), " on drive ", std::string(1, letter), ":\n");
}

std::string would_copy(std::string_view source, char letter) {
  return text("Would copy ", shown_name(source), " on drive ", std::string(1, letter), ":\n");
}

std::string copy_failed(int error) {
  return text("Warning: Copy Failed. Error:", number(std::int64_t{error}), "\n");
}

std::string no_room(std::string_view source, int error) {
  return text("Warning: No room for ", shown_name(source),
              " on this disk. Error:", number(std::int64_t{error}), "\n");
}

std::string cannot_replace(std::string_view source, int error) {
  return text("Warning: Cannot replace ", shown_name(source),
              " on this disk. Error:", number(std::int64_t{error}), "\n");
}

std::string source_changed(std::string_view source) {
  return text("Warning: ", shown_name(source), " changed since it was measured.\n");
}

std::string description_not_written(std::string_view source, int error) {
  return text("Warning: Cannot write the description of ", shown_name(source),
              ". Error:", number(std::int64_t{error}), "\n");
}

std::string fits_on_no_disk(std::string_view source, unsigned format_kb) {
  return text("Warning: ", shown_name(source), " fits on no ", number(std::uint64_t{format_kb}),
              " KB disk.\n");
}

std::string label_not_formed(std::int64_t disk_number, std::string_view label) {
  return text("Warning: No volume label on disk ", number(disk_number), ": ", shown_name(label),
              " is longer than 11 bytes.\n");
}

std::string summary(std::uint64_t last_unused, std::uint64_t total_before_last,
                    std::int64_t failed_copies, bool planned, bool last_disk_loaded) {
  std::string lines =
      last_disk_loaded ? text("\nUnused space on disk ...: ", number(last_unused), "\n\n") : "";
  lines += failed_copies != 0
               ? text("\nWarning: ", number(failed_copies), " file(s) not copied.\n")
               : std::string(planned ? "\nAll files would be copied.\n" : "\nAll files copied.\n");
  lines += text("Unused total space (except last disk).....: ", number(total_before_last), "\n");
  lines +=
      text("Unused total space .......................: ", number(total_before_last + last_unused),
           "\n");
  return lines;
}

std::string disks_needed(std::int64_t disks) {
  return text("\nDisks needed: ", number(disks), "\n");
}

std::string log_write_failed(std::string_view name, int error) {
  return text("\nWarning: Cannot write log file:", shown_name(name),
              " Error:", number(std::int64_t{error}), "\n");
}

std::string list_write_failed(std::string_view name, int error) {
  return text("\nWarning: Cannot write list file:", shown_name(name),
              " Error:", number(std::int64_t{error}), "\n");
}

std::string copy_progress(unsigned percent, std::string_view name, std::size_t columns) {
  constexpr std::size_t percent_columns = 4;
  constexpr std::string_view between = "% of ";
  std::string figure = number(std::uint64_t{percent});
  figure.insert(0, percent_columns - std::min(percent_columns, figure.size()), ' ');
  if (columns >= figure.size() + between.size()) {
    const std::string shown =
        end_within(shown_name(name), columns - figure.size() - between.size());
    if (!shown.empty()) {
      return text("\r", figure, between, shown);
    }
  }
  return columns > figure.size() ? text("\r", figure, "%") : std::string();
}

std::string progress_cleared(std::size_t columns) {
  return text("\r", std::string(columns, ' '), "\r");
}

std::string reads_back_different(std::string_view source) {
  return text("Warning: ", shown_name(source), " reads back different from its source.\n");
}

std::string cannot_read_back(std::string_view source, int error) {
  return text("Warning: ", shown_name(source),
              " cannot be read back. Error:", number(std::int64_t{error}), "\n");
}

std::string disk_continued(std::int64_t disk_number, std::string_view image, std::int64_t kept,
                           std::int64_t taken_off) {
  return text("Disk ", number(disk_number), ": image ", shown_name(image),
              text(" keeps ", number(kept), " file(s) of the set",
                   taken_off == 0 ? std::string()
                                  : text(", ", number(taken_off), " changed since taken off"),
                   ".\n"));
}

std::string insert_disk_of_set(std::int64_t disk_number, char letter) {
  return text("\nInsert disk ", number(disk_number), " of the set in drive ",
              std::string(1, letter), ":\nPress ESC to STOP or any other key to continue ...\n");
}

std::string restoring(std::string_view path) { return text("Restoring ", shown_name(path), "\n"); }

std::string image_missing(std::string_view image) {
  return text("Warning: ", shown_name(image), " is missing from the series.\n");
}

std::string image_passed_over(std::string_view image, int error) {
  return text("Warning: ", shown_name(image),
              " is no floppy velm reads (Error:", number(std::int64_t{error}), "): passed over.\n");
}

std::string not_replaced(std::string_view path) {
  return text("Warning: ", shown_name(path), " is there already: not replaced.\n");
}

std::string cannot_restore(std::string_view path, int error) {
  return text("Warning: Cannot restore ", shown_name(path), ". Error:", number(std::int64_t{error}),
              "\n");
}

std::string held_before(std::string_view path, std::int64_t disk_number, std::int64_t first_disk) {
  return text("Warning: ", shown_name(path),
              text(" of disk ", number(disk_number), " is on disk ", number(first_disk),
                   " too: the first kept.\n"));
}

std::string piece_missing(std::string_view file, std::uint32_t piece) {
  return text("Warning: ", shown_name(file), " lacks piece ", number(std::uint64_t{piece}),
              ": its pieces are kept as they are.\n");
}

std::string pieces_disagree(std::string_view file) {
  return text("Warning: The pieces of ", shown_name(file),
              " do not join: they are kept as they are.\n");
}

std::string disk_restored(std::int64_t disk_number, std::int64_t files, std::uint64_t bytes,
                          std::string_view image) {
  return text("Disk ", number(disk_number), ": ", number(files),
              text(" file(s), ", number(bytes), " bytes restored",
                   image.empty() ? std::string() : text(", image ", shown_name(image)), "\n"));
}

std::string restore_summary(std::int64_t files, std::int64_t folders, std::int64_t pieces,
                            std::int64_t joined, std::string_view folder) {
  return text(text("\nRestored ", number(files), " file(s), ", number(folders), " folder(s)"),
              text(" and ", number(pieces), " piece(s) (", number(joined), " file(s) joined)"),
              text(" into ", shown_name(folder), ".\n"));
}

std::string log_disk_header(std::int64_t disk_number) {
  return text("\nDisk number ", number(disk_number), "\n");
}

std::string log_copied(std::string_view name) { return text(shown_name(name), "\n"); }

std::string log_not_copied(std::string_view name) {
  return text(shown_name(name), "Warning: Copy failed.\n");
}

}  // namespace velm::messages
