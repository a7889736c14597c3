#include "packing/folder_picker.h"

namespace velm {

FolderPicker::FolderPicker(FileTable& table, const FolderTree& tree, const Options& options)
    : plan_(options.plan == Plan::spines
                ? std::variant<NeedPicker, SpinePicker>(std::in_place_type<SpinePicker>, table,
                                                        tree, options.least_rows_below_top)
                : std::variant<NeedPicker, SpinePicker>(std::in_place_type<NeedPicker>, table, tree,
                                                        options.least_rows_in_group)) {
  if (options.plan != Plan::chosen) {
    return;
  }
  runs_per_disk_ = std::get<NeedPicker>(plan_).runs_per_disk();
  if (runs_per_disk_ > most_runs_per_disk) {
    plan_.emplace<SpinePicker>(table, tree, options.least_rows_below_top);
  }
}

}  // namespace velm
