// The texts of the start-up: help, version and the refusals of a command line.
#include "names/shown_name.h"
#include "report/message_text.h"
#include "report/messages.h"

namespace velm::messages {

std::string help(std::string_view program) {
  return text(
             "velm fills floppy disks with files, using as few disks as it can: floppy images\n"
             "it writes itself (one, or a numbered series), USB floppy drives, or mounted\n"
             "disks and folders.\n"
             "\nExamples:\n"
             "  VELM_DRIVE_A='disk%02d.img' velm -r ~/project a:\n"
             "      fill a series of 1.44 MB images, disk01.img, disk02.img ..., with a tree\n"
             "  velm -n -r /usr/share/doc a:\n"
             "      plan the disks of a tree without writing any (a dry run): how many?\n"
             "  VELM_DRIVE_A='disk%02d.img' velm --split --format 720 big.iso notes/* a:\n"
             "      cut a file larger than a 720 KB disk into pieces big.iso.001, .002 ...\n"
             "  VELM_DRIVE_A=/media/floppy velm -log:disks.log src/*.c a:\n"
             "      fill the disks inserted one after another, with a copy log\n"
             "  VELM_DRIVE_A='disk%02d.img' velm --restore=out a:\n"
             "      read a series back into out/: every file at its path, pieces joined\n"
             "\nUsage:\n",
             program,
             " [-log:filename.ext] Path1 [Path2 ... PathN] [a:|b:]\n"
             "  the options before these words; a value after '=' or a blank (--format 720)\n"
             "\nOptions (before the other words; -- ends them; letters combine: -rnq):\n"
             "  -n, --dry-run       plan the disks without touching any: every disk a blank\n"
             "                      floppy of the format; only the log and the lists are\n"
             "                      written\n"
             "  -q, --quiet         print only the warnings, the prompts for disks, one line\n"
             "                      per disk and the totals\n"
             "  -r, --recursive     take a path word that names a folder whole: every file\n"
             "                      and folder below it, each at its path on the disk\n"
             "  --format=KB         format of the floppy images velm makes and of a dry run:\n"
             "                      ") +
         format_list(true) +
         "\n"
         "  --split             cut a file larger than a blank disk of the format into\n"
         "                      pieces NAME.001, NAME.002 ... (with --dry-run or a\n"
         "                      numbered image series)\n"
         "  --together          with -r: the files of each folder on one disk where they\n"
         "                      fit on a blank disk of the format (with --dry-run or a\n"
         "                      numbered image series)\n"
         "  --label=TEXT        the volume label of each image velm makes (%d or %0Nd:\n"
         "                      the disk's number)\n"
         "  --files-from=FILE   read more path words from FILE, one per line (- is\n"
         "                      standard input); each one given adds its names\n"
         "  --lists=PATTERN     write the source paths of each disk's files, one a line,\n"
         "                      to the name PATTERN gives the disk (%d or %0Nd: its\n"
         "                      number); with --dry-run, the plan's\n"
         "  --null              with --files-from and --lists: names end with a NUL\n"
         "                      byte, not a line feed\n"
         "  --verify            read each disk back once it is filled: a file that reads\n"
         "                      back different waits for the next disk\n"
         "  --continue          go on from a numbered image series after a stop: what its\n"
         "                      images hold as copied is not copied again\n"
         "  --restore=DIR       read the drive's disks back into DIR (no path words):\n"
         "                      every file and folder at its path, pieces joined\n"
         "  -h, --help          show this text\n"
         "  --version           show the version and the licence\n"
         "\nDrives: VELM_DRIVE_A and VELM_DRIVE_B (default /dev/fd0 and /dev/fd1) name\n"
         "  a directory             the disk is what is mounted there\n"
         "  a block device          found in the mount table, or written as one image\n"
         "                          when it is not mounted\n"
         "  an image file           disk.img: one image, changed between disks\n"
         "                          (made when missing: .img .ima .vfd .flp .dsk)\n"
         "  a numbered image series disk%02d.img: disk01.img, disk02.img ... one per\n"
         "                          disk, no key asked\n"
         "\nA path word that yields no file is named with the reason; the run then ends\n"
         "with exit status 1. The manual: man velm.\n";
}

std::string version() {
  return "velm " VELM_VERSION
         "\n"
         "Fills floppy disks, floppy images and folders with files, using as few disks\n"
         "as it can.\n"
         "Copyright (c) 2026 the velm developers. Free software under the MIT License:\n"
         "see LICENSE in the source, or /usr/share/doc/velm/copyright once installed.\n"
         "The manual: man velm (doc/velm.1 in the source).\n";
}

std::string standard_output_failed(std::string_view reason) {
  return text("velm: standard output: ", reason, "\n");
}

std::string null_device_failed(std::string_view reason) {
  return text("velm: /dev/null: ", reason, "\n");
}

std::string unknown_option(std::string_view word) {
  return text("velm: unknown option '", shown_name(word), "' (see velm --help)\n");
}

std::string value_missing(std::string_view option) {
  return text("velm: option '", shown_name(option), "' needs a value (see velm --help)\n");
}

std::string unknown_format(std::string_view value) {
  return text("velm: unknown format '", shown_name(value), "' (", format_list(false), ")\n");
}

std::string bad_image_name(std::string_view name) {
  return text("velm: bad image name '", shown_name(name), "': use one %d or %0Nd field\n");
}

std::string option_after_path(std::string_view word) {
  return text("velm: option '", shown_name(word), "' must come before the path words\n");
}

std::string files_from_needs_no_keys(std::string_view list) {
  if (list == "-") {
    return "velm: --files-from=- needs --dry-run or a numbered image series\n";
  }
  return text("velm: --files-from=", shown_name(list),
              " reads standard input: it needs --dry-run or a numbered image series\n");
}

std::string cannot_read_file_list(std::string_view name, std::string_view reason) {
  return text("velm: cannot read file list '", shown_name(name), "': ", reason, "\n");
}

std::string list_holds_nul(std::string_view name) {
  return text("velm: file list '", shown_name(name), "' holds a NUL byte (use --null)\n");
}

std::string log_also_read(std::string_view name) {
  return text("velm: log file ", shown_name(name), " is also read by this run\n");
}

std::string log_is_image(std::string_view name) {
  return text("velm: log file ", shown_name(name), " is an image of this run\n");
}

std::string bad_list_name(std::string_view name) {
  return text("velm: bad list name '", shown_name(name), "': use one %d or %0Nd field\n");
}

std::string lists_with_split() { return "velm: --lists cannot name the pieces of --split\n"; }

std::string restore_with_option(std::string_view option) {
  return text("velm: --restore cannot go with ", shown_name(option),
              ": it reads disks back, it fills none\n");
}

std::string restore_with_paths(std::string_view word) {
  return text("velm: --restore takes no path words, only the drive: '", shown_name(word), "'\n");
}

std::string verify_with_dry_run() {
  return "velm: --verify cannot go with --dry-run: a plan writes nothing to read back\n";
}

std::string continue_needs_series() {
  return "velm: --continue needs a numbered image series (VELM_DRIVE_A='disk%02d.img')\n";
}

std::string restore_folder_refused(std::string_view folder, std::string_view reason) {
  return text("velm: cannot restore into '", shown_name(folder), "': ", reason, "\n");
}

std::string split_needs_known_format() {
  return "velm: --split needs --dry-run or a numbered image series\n";
}

std::string together_needs_recursive() { return "velm: --together needs -r\n"; }

std::string together_needs_known_format() {
  return "velm: --together needs --dry-run or a numbered image series\n";
}

std::string bad_label(std::string_view label) {
  return text("velm: bad volume label '", shown_name(label),
              "': at most 11 letters, digits, blanks and !#$%&'()-@^_`{}~ once its %d is "
              "formed\n");
}

std::string list_also_read(std::string_view name) {
  return text("velm: list file ", shown_name(name), " is also read by this run\n");
}

std::string list_is_image(std::string_view name) {
  return text("velm: list file ", shown_name(name), " is an image of this run\n");
}

std::string list_is_log(std::string_view name) {
  return text("velm: list file ", shown_name(name), " is the log of this run\n");
}

std::string list_is_other_list(std::string_view name, std::int64_t disk_number) {
  return text("velm: list file ", shown_name(name), " is also the list of disk ",
              number(disk_number), "\n");
}

std::string list_needs_null(std::string_view path) {
  return text("velm: ", shown_name(path), " holds a line feed: its list needs --null\n");
}

}  // namespace velm::messages
