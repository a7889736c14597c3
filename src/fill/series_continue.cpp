#include "fill/series_continue.h"

#include <unordered_set>

namespace velm {

namespace {

// What one image of the series keeps of the set.
class ImageKept {
 public:
  // `of_set`: the rows that waited when the run began.
  ImageKept(Sources& sources, Picker& picker, Disk& disk, const std::vector<bool>& of_set)
      : sources_(sources), table_(sources.table), picker_(picker), disk_(disk), of_set_(of_set) {}

  std::vector<std::size_t> keep() {
    std::vector<std::size_t> kept;
    std::vector<bool> here(table_.rows(), false);
    std::unordered_set<NameKey, NameKeyHash> claimed;
    for (std::size_t row = 0; row < table_.rows(); ++row) {
      if (!table_.is_waiting(row)) {
        continue;
      }
      Place place = disk_.place(sources_.disk_folder(row), sources_.disk_name(row));
      const bool there = sources_.is_folder(row)
                             ? place.target.kind == Found::folder && !place.chain.empty()
                             : place.target.kind == Found::file &&
                                   claimed.count(place.target.key) == 0 &&
                                   disk_.holds_copy(place, source(row));
      if (there) {
        claimed.insert(place.target.key);
        kept.push_back(row);
        here[row] = true;
        // Its line, as a copy puts it before the file.
        put_line(row, place.folder);
        picker_.place(row);
      }
    }
    // What stands at a path of the set and is no copy of it kept here: a source that changed
    // since, or a row kept on an earlier image.
    for (std::size_t row = 0; row < table_.rows(); ++row) {
      if (here[row] || !of_set_[row] || sources_.is_folder(row)) {
        continue;
      }
      Place place = disk_.place(sources_.disk_folder(row), sources_.disk_name(row));
      if (place.target.kind == Found::file && claimed.insert(place.target.key).second) {
        if (disk_.take_off(place).ok()) {
          ++taken_off_;
        }
      }
      // A line or a record a cut-off run put before its file, which never came.
      if (place.target.kind == Found::nothing) {
        (void)disk_.take_line_off(place.folder, place.name, false);
        if (sources_.piece(row) != nullptr) {
          (void)disk_.take_line_off(place.folder, place.name, true);
        }
      }
    }
    // A folder's own line, which a cut-off run may not have put beside the folder it made.
    for (std::uint32_t folder = 1; folder < sources_.chart.size(); ++folder) {
      const std::string_view line = sources_.folder_line(folder);
      if (!line.empty() && disk_.folder_room(folder).exists) {
        (void)disk_.put_line(sources_.chart[folder].parent, line);
      }
    }
    return kept;
  }

  std::int64_t taken_off() const { return taken_off_; }

 private:
  SourceFile source(std::size_t row) {
    record_ = sources_.piece_record(row);
    path_ = sources_.source_path(row);
    return sources_.source_file(row, path_, record_);
  }

  void put_line(std::size_t row, std::uint32_t folder) {
    const Description& description = table_.descriptions[row];
    if (!sources_.is_folder(row) && description.description_length != 0) {
      (void)disk_.put_line(folder, description.description);
    }
  }

  Sources& sources_;
  FileTable& table_;
  Picker& picker_;
  Disk& disk_;
  const std::vector<bool>& of_set_;
  std::int64_t taken_off_ = 0;
  std::string record_;
  std::string path_;
};

}  // namespace

KeptRows keep_what_the_series_holds(Sources& sources, Picker& picker, Drive& drive,
                                    const std::vector<std::int64_t>& numbers, Report& report) {
  KeptRows kept;
  std::vector<bool> of_set(sources.table.rows());
  for (std::size_t row = 0; row < of_set.size(); ++row) {
    of_set[row] = sources.table.is_waiting(row);
  }
  for (const std::int64_t number : numbers) {
    Result<std::unique_ptr<Disk>> disk = drive.load(number, sources.chart);
    if (!disk) {
      continue;
    }
    ImageKept image(sources, picker, **disk, of_set);
    std::vector<std::size_t> rows = image.keep();
    (void)(*disk)->finish();
    report.disk_continued(number, drive.arrival(number).image,
                          static_cast<std::int64_t>(rows.size()), image.taken_off());
    kept[number] = std::move(rows);
  }
  return kept;
}

}  // namespace velm
