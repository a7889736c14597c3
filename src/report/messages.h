// Every text velm writes to the console and every record of the copy log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace velm::messages {

// Start-up.
std::string banner();
std::string usage(std::string_view program);
std::string creating_log(std::string_view name);
std::string cannot_create_log(std::string_view name);
std::string default_drive();

// The analysis.
std::string memory_full();        // the file table's first array
std::string memory_full_later();  // any later one
std::string analyzing();
// A path word, typed or from a file list, that yields no file to copy.
std::string not_found(std::string_view path);
std::string directory_without_r(std::string_view path);
std::string hidden_name(std::string_view path);
std::string description_list_named(std::string_view path);
std::string not_regular_file(std::string_view path);
std::string holds_nothing(std::string_view path);
// The format advice for the largest file: ED 3.5, HD 3.5, HD 5.25 or DD 3.5.
enum class FloppyFormat { ed_35, hd_35, hd_525, dd_35 };
std::string format_needed(FloppyFormat format);
// After it in a run without --split, when a file is larger than a disk of the run's format.
std::string split_hint(unsigned format_kb);
// The walk of a tree (-r).
std::string link_not_followed(std::string_view path);
std::string cannot_read_directory(std::string_view path, int error);
// What a tree holds that velm leaves out.
std::string list_named_folder(std::string_view path);
std::string link_to_nothing(std::string_view path);
std::string image_of_run(std::string_view path);
// A file --split does not cut: a file of the run has the name of one of its pieces, or it would
// need more pieces than three digits number.
std::string piece_name_taken(std::string_view path, std::string_view other);
std::string too_many_pieces(std::string_view path);
// `count` paths on the disk whose folders are longer than DOS reads, the first of them.
std::string long_dos_paths(std::int64_t count, std::string_view first);
// Two sources of a tree that a FAT disk takes for one path.
std::string same_fat_path(std::string_view path, std::string_view other);

// The disk loop.
std::string starting_copy(std::int64_t files);
std::string disk_finished(std::uint64_t unused, std::int64_t remaining);
std::string insert_disk(char letter);
std::string stopped_by_user();
std::string no_key();
std::string not_ready(char letter, std::string_view mapping, int error);
// After the first not-ready line of a drive whose variable is not set and whose default device
// does not exist.
std::string drive_not_set(char letter, std::string_view device);
// --label for an image that was there before.
std::string label_kept(std::string_view image);
// A quiet run's line for a disk done: its files and their bytes, and the image ("" for none).
std::string disk_done(std::int64_t disk_number, std::int64_t files, std::uint64_t bytes,
                      std::string_view image);
std::string disk_image(std::int64_t disk_number, std::string_view image);
std::string disk_planned(std::int64_t disk_number, unsigned format_kb);
std::string copying(std::string_view source, char letter);
std::string would_copy(std::string_view source, char letter);
std::string copy_failed(int error);
std::string no_room(std::string_view source, int error);
std::string cannot_replace(std::string_view source, int error);
std::string source_changed(std::string_view source);
std::string description_not_written(std::string_view source, int error);
std::string fits_on_no_disk(std::string_view source, unsigned format_kb);
std::string label_not_formed(std::int64_t disk_number, std::string_view label);
// Without the last disk's unused space when that disk never loaded.
std::string summary(std::uint64_t last_unused, std::uint64_t total_before_last,
                    std::int64_t failed_copies, bool planned = false, bool last_disk_loaded = true);
std::string disks_needed(std::int64_t disks);
std::string log_write_failed(std::string_view name, int error);
std::string list_write_failed(std::string_view name, int error);
// On standard error, at a terminal: how far the copy of the file named `name` on the disk is,
// rewriting the line, within `columns` columns (a name too long for them cut at its start; no
// name when not even a part fits, "" when not even the figure does), and the blanks that clear
// a line of that many columns.
std::string copy_progress(unsigned percent, std::string_view name, std::size_t columns);
std::string progress_cleared(std::size_t columns);

// --verify: a copy read back once its disk was filled.
std::string reads_back_different(std::string_view source);
std::string cannot_read_back(std::string_view source, int error);
// --continue: what an image of the series there before the run keeps of the set.
std::string disk_continued(std::int64_t disk_number, std::string_view image, std::int64_t kept,
                           std::int64_t taken_off);

// --restore: the disks read back into a folder.
std::string insert_disk_of_set(std::int64_t disk_number, char letter);
std::string restoring(std::string_view path);
std::string image_missing(std::string_view image);
std::string image_passed_over(std::string_view image, int error);
std::string not_replaced(std::string_view path);
std::string cannot_restore(std::string_view path, int error);
// A path an earlier disk has given already.
std::string held_before(std::string_view path, std::int64_t disk_number, std::int64_t first_disk);
std::string piece_missing(std::string_view file, std::uint32_t piece);
std::string pieces_disagree(std::string_view file);
// A quiet restore's line for a disk read: what it gave, and the image ("" for none).
std::string disk_restored(std::int64_t disk_number, std::int64_t files, std::uint64_t bytes,
                          std::string_view image);
std::string restore_summary(std::int64_t files, std::int64_t folders, std::int64_t pieces,
                            std::int64_t joined, std::string_view folder);

// --help and --version, on standard output.
std::string help(std::string_view program);
std::string version();

// Standard error.
std::string standard_output_failed(std::string_view reason);
std::string null_device_failed(std::string_view reason);
std::string unknown_option(std::string_view word);
std::string value_missing(std::string_view option);
std::string unknown_format(std::string_view value);
std::string bad_image_name(std::string_view name);
std::string option_after_path(std::string_view word);
// A file list on standard input, named as given, for a drive that reads keys.
std::string files_from_needs_no_keys(std::string_view list);
std::string cannot_read_file_list(std::string_view name, std::string_view reason);
std::string list_holds_nul(std::string_view name);
std::string log_also_read(std::string_view name);
std::string log_is_image(std::string_view name);
std::string bad_list_name(std::string_view name);
std::string lists_with_split();
std::string restore_with_option(std::string_view option);
std::string restore_with_paths(std::string_view word);
std::string verify_with_dry_run();
std::string continue_needs_series();
std::string restore_folder_refused(std::string_view folder, std::string_view reason);
std::string split_needs_known_format();
std::string together_needs_recursive();
std::string together_needs_known_format();
std::string bad_label(std::string_view label);
std::string list_also_read(std::string_view name);
std::string list_is_image(std::string_view name);
std::string list_is_log(std::string_view name);
std::string list_is_other_list(std::string_view name, std::int64_t disk_number);
// A source path that a list of lines cannot hold.
std::string list_needs_null(std::string_view path);

// Records of the copy log.
std::string log_disk_header(std::int64_t disk_number);
std::string log_copied(std::string_view name);
std::string log_not_copied(std::string_view name);

}  // namespace velm::messages
