#include "driver/run.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>

#include "command/command_line.h"
#include "command/command_words.h"
#include "command/file_list.h"
#include "driver/log_conflicts.h"
#include "driver/start_up.h"
#include "drives/drive_mapping.h"
#include "drives/image_name.h"
#include "drives/make_drive.h"
#include "drives/series_images.h"
#include "fill/disk_loop.h"
#include "report/disk_lists.h"
#include "report/messages.h"
#include "report/progress_line.h"
#include "report/report.h"
#include "restore/restore.h"
#include "sources/analysis.h"
#include "sources/file_pieces.h"

namespace velm {

namespace {

constexpr int exit_success = 0;
constexpr int exit_failure = 1;

// The exit code of a line that ends the run before the banner; nullopt
// when the run goes on.
std::optional<int> ended_by_options(Platform& platform, const CommandLine& line) {
  switch (line.shape) {
    case LineShape::help:
      platform.write_console(messages::help(line.program));
      return exit_success;
    case LineShape::version:
      platform.write_console(messages::version());
      return exit_success;
    case LineShape::unknown_option:
      platform.write_error(messages::unknown_option(line.faulty_word));
      return exit_failure;
    case LineShape::value_missing:
      platform.write_error(messages::value_missing(line.faulty_word));
      return exit_failure;
    case LineShape::unknown_format:
      platform.write_error(messages::unknown_format(line.faulty_word));
      return exit_failure;
    case LineShape::option_after_path:
      platform.write_error(messages::option_after_path(line.faulty_word));
      return exit_failure;
    case LineShape::bad_list_name:
      platform.write_error(messages::bad_list_name(line.faulty_word));
      return exit_failure;
    case LineShape::bad_label:
      platform.write_error(messages::bad_label(line.faulty_word));
      return exit_failure;
    case LineShape::lists_with_split:
      platform.write_error(messages::lists_with_split());
      return exit_failure;
    case LineShape::restore_with_option:
      platform.write_error(messages::restore_with_option(line.faulty_word));
      return exit_failure;
    case LineShape::restore_with_paths:
      platform.write_error(messages::restore_with_paths(line.faulty_word));
      return exit_failure;
    case LineShape::verify_with_dry_run:
      platform.write_error(messages::verify_with_dry_run());
      return exit_failure;
    case LineShape::together_alone:
      platform.write_error(messages::together_needs_recursive());
      return exit_failure;
    default:
      return std::nullopt;
  }
}

// True when the drive the line names is a numbered series of images.
bool continued_series(Platform& platform, const CommandLine& line) {
  const std::string mapping = drive_mapping(platform, line.drive_letter);
  const Result<ImageName> name = ImageName::parse(mapping);
  return drive_kind(platform, mapping, false) == DriveKind::images && name && name->is_series();
}

// The drive the line names; nullptr after an error message.
std::unique_ptr<Drive> drive_of(Platform& platform, const CommandLine& line) {
  Result<std::unique_ptr<Drive>> drive = make_drive(platform, line.drive_letter, line.format_kb,
                                                    line.dry_run, line.label, line.continue_series);
  if (!drive) {
    platform.write_error(messages::bad_image_name(drive_mapping(platform, line.drive_letter)));
    return nullptr;
  }
  return std::move(*drive);
}

// The path words of the line's file lists, in order, after those of the
// line itself; what each list is goes to lists. False after an error
// message. A list on standard input needs a drive that reads no keys.
bool add_listed_paths(Platform& platform, CommandLine& line, Drive& drive,
                      std::vector<FileStatus>& lists) {
  const bool reads_keys = drive.arrival(1).kind == DiskArrival::inserted_by_user;
  for (const std::string& list : line.files_from) {
    if (reads_keys && is_standard_input(platform, platform, list)) {
      platform.write_error(messages::files_from_needs_no_keys(list));
      return false;
    }
  }
  for (const std::string& list : line.files_from) {
    Result<FileList> read = read_file_list(platform, platform, list, line.null_separated);
    if (!read) {
      platform.write_error(messages::cannot_read_file_list(list, std::strerror(read.error())));
      return false;
    }
    if (read->holds_nul) {
      platform.write_error(messages::list_holds_nul(list));
      return false;
    }
    lists.push_back(list_status(platform, platform, list));
    line.path_words.insert(line.path_words.end(), std::make_move_iterator(read->names.begin()),
                           std::make_move_iterator(read->names.end()));
  }
  if (!line.files_from.empty() && line.path_words.empty() && line.shape == LineShape::complete) {
    line.shape = LineShape::usage_after_log;
  }
  return true;
}

std::string log_refusal(LogConflict conflict, const std::string& log_name) {
  return conflict == LogConflict::image_of_run ? messages::log_is_image(log_name)
                                               : messages::log_also_read(log_name);
}

std::string list_refusal(const ListConflict& conflict) {
  switch (conflict.conflict) {
    case LogConflict::image_of_run:
      return messages::list_is_image(conflict.name);
    case LogConflict::log_of_run:
      return messages::list_is_log(conflict.name);
    case LogConflict::list_of_run:
      return messages::list_is_other_list(conflict.name, conflict.other_disk);
    default:
      return messages::list_also_read(conflict.name);
  }
}

// What the drive maps to when it writes images: those are never the run's sources, nor
// where its log and lists go (a dry run opens no drive, but they would still land on the
// images the same line without --dry-run fills).
std::optional<std::string> image_mapping_of(Platform& platform, const CommandLine& line) {
  const std::string mapping = drive_mapping(platform, line.drive_letter);
  const DriveKind kind = drive_kind(platform, mapping, false);
  if (kind == DriveKind::images || kind == DriveKind::device) {
    return mapping;
  }
  return std::nullopt;
}

// What the run reads and writes before its analysis, as far as names and
// the files already read tell.
RunInputs inputs_of(Platform& platform, const CommandLine& line, std::vector<FileStatus> lists) {
  RunInputs inputs{.working_directory = platform.current_directory(),
                   .file_lists = std::move(lists),
                   .image_mapping = image_mapping_of(platform, line),
                   .source_directories = source_directories_of(line.path_words),
                   .source_trees = {}};
  if (line.recursive) {
    for (const std::string& word : line.path_words) {
      if (platform.stat_path(word).kind == FileKind::directory) {
        inputs.source_trees.push_back(word);
      }
    }
  }
  return inputs;
}

// A log or lists the line would create or open on something the run needs;
// false after the message.
bool outputs_allowed(Platform& platform, const CommandLine& line, std::vector<FileStatus> lists) {
  const bool opens_log =
      line.shape == LineShape::complete || line.shape == LineShape::usage_after_log;
  const bool writes_lists = line.lists && line.shape == LineShape::complete;
  if (!(line.log_name && opens_log) && !writes_lists) {
    return true;
  }
  const RunInputs inputs = inputs_of(platform, line, std::move(lists));
  if (line.log_name && opens_log) {
    const LogConflict conflict = log_conflict_before(platform, *line.log_name, inputs);
    if (conflict != LogConflict::none) {
      platform.write_error(log_refusal(conflict, *line.log_name));
      return false;
    }
  }
  if (writes_lists) {
    const ListConflict conflict =
        list_conflict_before(platform, *line.lists, inputs, line.log_name);
    if (conflict.conflict != LogConflict::none) {
      platform.write_error(list_refusal(conflict));
      return false;
    }
  }
  return true;
}

// Once the files are known: a log or lists on one of them, or lists of
// lines that a path cannot be a line of; false after the message.
bool outputs_allowed_after(Platform& platform, const CommandLine& line, const CopyLog& log,
                           const Sources& sources) {
  if (line.log_name) {
    const LogConflict conflict =
        log_conflict_after(platform, log.name(), log.file_status(), sources);
    if (conflict != LogConflict::none) {
      platform.write_error(log_refusal(conflict, log.name()));
      return false;
    }
  }
  if (!line.lists) {
    return true;
  }
  if (const ListConflict conflict = list_conflict_after(platform, *line.lists, sources);
      conflict.conflict != LogConflict::none) {
    platform.write_error(list_refusal(conflict));
    return false;
  }
  if (line.null_separated) {
    return true;
  }
  const FileTable& table = sources.table;
  for (std::size_t row = 0; row < table.rows(); ++row) {
    if (!table.is_waiting(row)) {
      continue;
    }
    const std::string source = sources.source_path(row);
    if (source.find('\n') != std::string::npos) {
      platform.write_error(messages::list_needs_null(source));
      return false;
    }
  }
  return true;
}

// The format advice for the files that wait whole, and in a run without
// --split, when a file is larger than a disk of the run's format, the
// option that cuts it.
void advise_format(Console& console, const CommandLine& line, const Sources& sources) {
  std::vector<std::size_t> piece_rows;
  piece_rows.reserve(sources.pieces.size());
  for (const RowPiece& piece : sources.pieces) {
    piece_rows.push_back(piece.row);
  }
  const std::optional<messages::FloppyFormat> format = format_needed(sources.table, piece_rows);
  if (!format) {
    return;
  }
  console.write_console(messages::format_needed(*format));
  if (!line.split && format_kb_of(*format) > line.format_kb) {
    console.write_console(messages::split_hint(line.format_kb));
  }
}

// What the report says beyond the events of the loop: a quiet run's lines,
// and how to name a drive when nothing names one.
void tune_report(Platform& platform, const CommandLine& line, Drive& drive, Report& report) {
  const std::string mapping = drive_mapping(platform, line.drive_letter);
  if (line.quiet) {
    const bool one_image = !line.dry_run &&
                           drive.arrival(1).kind == DiskArrival::inserted_by_user &&
                           drive_kind(platform, mapping, false) == DriveKind::images;
    report.set_quiet(one_image ? mapping : std::string());
  }
  const std::string variable = std::string("VELM_DRIVE_") + line.drive_letter;
  const std::optional<std::string> set = platform.environment(variable);
  if (!line.dry_run && (!set || set->empty()) &&
      platform.stat_path(mapping).kind == FileKind::absent) {
    report.set_not_ready_hint(messages::drive_not_set(line.drive_letter, mapping));
  }
}

int run_stages(const std::vector<std::string>& given, Platform& platform) {
  // The options come before any pattern, so a look at the typed words says
  // where they end and whether a pattern's folders are taken too.
  const CommandLine typed = parse_command_line(typed_words(given));
  ListSpellings listed;
  CommandLine line = parse_command_line(command_words(
      platform, platform, given, typed.recursive ? Matches::files_and_folders : Matches::files,
      typed.options_end, &listed));
  if (const std::optional<int> code = ended_by_options(platform, line)) {
    return *code;
  }
  // What the line settles before anything is printed or opened.
  std::unique_ptr<Drive> drive;
  if (line.shape != LineShape::usage) {
    drive = drive_of(platform, line);
    // Pieces are cut, and the folders kept together are chosen, by the size of a blank disk
    // of the run's format: only a plan and a numbered series of new images know it.
    if (drive && (line.split || line.together) &&
        drive->arrival(1).kind == DiskArrival::inserted_by_user) {
      platform.write_error(line.split ? messages::split_needs_known_format()
                                      : messages::together_needs_known_format());
      return exit_failure;
    }
    // Only a series of images holds what a run before this one put where this one finds it.
    if (drive && line.continue_series && !continued_series(platform, line)) {
      platform.write_error(messages::continue_needs_series());
      return exit_failure;
    }
    std::vector<FileStatus> lists;
    if (!drive || !add_listed_paths(platform, line, *drive, lists) ||
        !outputs_allowed(platform, line, std::move(lists))) {
      return exit_failure;
    }
  }
  std::optional<CopyLog> log = start_up(platform, platform, line);
  if (!log) {
    return exit_failure;
  }
  if (line.restore) {
    if (!log->cut()) {
      platform.write_console(messages::cannot_create_log(log->name()));
      return exit_failure;
    }
    return restore_disks(
        platform, {.folder = *line.restore, .letter = line.drive_letter, .quiet = line.quiet},
        *log);
  }
  // The format advice waits for the pieces, which it leaves out.
  const AnalysisSettings settings{.working_directory = platform.current_directory(),
                                  .image_mapping = image_mapping_of(platform, line),
                                  .started =
                                      [&] {
                                        if (!line.quiet) {
                                          platform.write_console(messages::analyzing());
                                        }
                                      },
                                  .threads = &platform,
                                  .listed = &listed};
  Sources sources = line.recursive ? analyse_tree(platform, std::move(line.path_words), settings)
                                   : analyse_files(platform, std::move(line.path_words), settings);
  if (line.split) {
    sources = cut_large_files(std::move(sources), line.format_kb);
  }
  platform.write_console(analysis_text(sources));
  advise_format(platform, line, sources);
  if (!outputs_allowed_after(platform, line, *log, sources)) {
    log->discard(platform);  // a log made for nothing leaves no file behind
    return exit_failure;
  }
  // The run goes on to its disks: only now is an old log cut.
  if (!log->cut()) {
    platform.write_console(messages::cannot_create_log(log->name()));
    return exit_failure;
  }
  DiskLists lists;
  if (line.lists) {
    lists = DiskLists(platform, platform, *ImageName::parse(*line.lists), line.null_separated);
  }
  ProgressLine progress(platform, platform);
  Report report(platform, *log, line.dry_run, &lists, &progress);
  tune_report(platform, line, *drive, report);
  LoopSettings loop{.letter = line.drive_letter,
                    .format_kb = line.format_kb,
                    .verify = line.verify,
                    .together = line.together,
                    .labelled = line.label.has_value()};
  if (line.continue_series) {
    loop.continued_images = existing_series_images(
        platform, *ImageName::parse(drive_mapping(platform, line.drive_letter)));
  }
  const int code = run_disk_loop(sources, *drive, loop, platform, report, &platform);
  // Each word names something to copy, a tree's directories should be
  // readable and its sources apart on FAT: one that does not, or is not,
  // fails the run.
  return sources.unused_words != 0 || sources.read_failed || sources.same_paths != 0 ? exit_failure
                                                                                     : code;
}

}  // namespace

int run(const std::vector<std::string>& given, Platform& platform) {
  int code = exit_failure;
  try {
    code = run_stages(given, platform);
  } catch (const MemoryFull& full) {
    // The file table's arrays: what was made of them is released on the way here.
    platform.write_console(full.first_array ? messages::memory_full()
                                            : messages::memory_full_later());
  } catch (const std::bad_alloc&) {
    // What was being written is released on the way here.
    platform.write_console(messages::memory_full());
  }
  if (const Status flushed = platform.flush_console(); !flushed) {
    platform.write_error(messages::standard_output_failed(std::strerror(flushed.error())));
    return exit_failure;
  }
  return code;
}

}  // namespace velm
