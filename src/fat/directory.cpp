#include "fat/directory.h"

#include <algorithm>

#include "fat/case_folding.h"
#include "fat/code_page.h"
#include "fat/long_name_reader.h"
#include "fat/names.h"
#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr char dot_name[] = ".          ";
constexpr char dot_dot_name[] = "..         ";

bool dot_entry(entry::ConstBytes bytes) {
  return std::equal(bytes.begin(), bytes.begin() + short_name_length, dot_name) ||
         std::equal(bytes.begin(), bytes.begin() + short_name_length, dot_dot_name);
}

bool ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return c & 0x80; });
}

}  // namespace

Directory::Directory(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image),
      root_offset_(layout.root_offset()),
      cluster_bytes_(layout.cluster_bytes()),
      per_cluster_(layout.cluster_bytes() / directory_entry_bytes),
      slots_(layout.root_entries) {
  index();
}

Directory::Directory(std::span<std::uint8_t> image, const Layout& layout,
                     std::vector<std::uint32_t> clusters)
    : image_(image),
      data_offset_(layout.data_offset()),
      cluster_bytes_(layout.cluster_bytes()),
      per_cluster_(layout.cluster_bytes() / directory_entry_bytes),
      clusters_(std::move(clusters)),
      slots_(static_cast<std::uint32_t>(clusters_.size()) * per_cluster_) {
  index();
}

std::uint64_t Directory::offset(std::uint32_t slot) const {
  if (is_root()) {
    return root_offset_ + std::uint64_t{slot} * directory_entry_bytes;
  }
  return data_offset_ +
         std::uint64_t{clusters_[slot / per_cluster_] - fat::first_cluster} * cluster_bytes_ +
         std::uint64_t{slot % per_cluster_} * directory_entry_bytes;
}

entry::ConstBytes Directory::bytes(std::uint32_t slot) const {
  return entry::ConstBytes(image_.subspan(offset(slot), directory_entry_bytes));
}

entry::Bytes Directory::bytes(std::uint32_t slot) {
  return entry::Bytes(image_.subspan(offset(slot), directory_entry_bytes));
}

std::uint32_t Directory::piece_end(std::uint32_t slot, std::uint32_t end) const {
  // The root is one run of bytes; a folder, one per cluster.
  return is_root() ? end : std::min(end, (slot / per_cluster_ + 1) * per_cluster_);
}

void Directory::log(std::uint32_t first, std::uint32_t count, WriteLog& log) const {
  const std::uint32_t end = first + count;
  for (std::uint32_t slot = first; slot < end; slot = piece_end(slot, end)) {
    log.add(offset(slot), std::uint64_t{piece_end(slot, end) - slot} * directory_entry_bytes,
            StepKind::metadata);
  }
}

bool Directory::used(std::uint32_t slot) const {
  return slot < end_ && bytes(slot)[entry::name] != entry::deleted_mark &&
         first_of_[slot] != orphan_part;
}

void Directory::index() {
  by_long_name_.clear();
  by_short_name_.clear();
  next_alias_.clear();
  first_of_.assign(slots_, no_file);
  files_ = 0;
  malformed_ = false;
  end_ = slots_;
  LongNameReader long_name;
  // The long-name entries from long_from up to the slot before: those that
  // no short entry takes are orphaned.
  std::uint32_t long_from = 0;
  const auto orphans = [&](std::uint32_t from, std::uint32_t end) {
    std::fill(first_of_.begin() + from, first_of_.begin() + end, orphan_part);
  };
  std::uint32_t slot = 0;
  for (; slot < slots_; ++slot) {
    const entry::ConstBytes b = bytes(slot);
    if (b[entry::name] == entry::end_mark) {
      end_ = slot;
      break;
    }
    if (b[entry::name] == entry::deleted_mark) {
      long_name.reset();
      orphans(long_from, slot);
      long_from = slot + 1;
    } else if (long_entry(b)) {
      long_name.read(b, slot);
    } else {
      EntryRun file{.first = slot, .slot = slot};
      const std::u16string_view name = long_name.name_for(b, file.first);
      long_name.reset();
      orphans(long_from, file.first);
      long_from = slot + 1;
      if ((b[entry::attributes] & entry::volume_label) == 0 && !dot_entry(b)) {
        index_file(file, name);
      }
    }
  }
  orphans(long_from, slot);
  // Programs that read directories to their end mark and fsck.fat, which
  // reads on past it, must see the same files.
  for (std::uint32_t slot = end_; slot < slots_; ++slot) {
    const std::uint8_t first_byte = bytes(slot)[entry::name];
    malformed_ = malformed_ || (first_byte != entry::end_mark && first_byte != entry::deleted_mark);
  }
  free_ = 0;
  first_free_ = end_;
  for (std::uint32_t slot = slots_; slot-- > 0;) {
    if (!used(slot)) {
      ++free_;
      first_free_ = slot;
    }
  }
}

void Directory::index_file(const EntryRun& file, std::u16string_view long_name,
                           std::string_view long_key) {
  ++files_;
  first_of_[file.slot] = file.first;
  // Short names are found in ASCII capitals, as other programs find them,
  // should one be stored in small letters.
  const std::string short_name = short_name_key(short_name_text(short_name_of(bytes(file.slot))));
  // A lookup finds a file by its long name or by its short one; two files
  // that one name could find make the directory ambiguous.
  const auto add_long = [&](std::string_view key) {
    if (!by_long_name_.insert(key, file.slot)) {
      malformed_ = malformed_ || by_long_name_.find(key) != file.slot;
    } else if (ascii(key)) {
      short_name_key(key, scratch_);
      const std::optional<std::uint32_t> other = by_short_name_.find(scratch_);
      malformed_ = malformed_ || (other && *other != file.slot);
    }
  };
  if (!long_name.empty()) {
    add_long(long_key.empty() ? encode_utf8(fold_case(decode_utf16(long_name))) : long_key);
  }
  // Other programs write short names of letters past ASCII in their code
  // page; such a name is found as a long name would be, never by its bytes,
  // which a UTF-8 name could spell.
  if (!ascii(short_name)) {
    add_long(encode_utf8(fold_case(decode_code_page_850(short_name))));
  } else if (!by_short_name_.insert(short_name, file.slot)) {
    malformed_ = true;
  } else {
    long_name_key(short_name, scratch_);
    const std::optional<std::uint32_t> other = by_long_name_.find(scratch_);
    malformed_ = malformed_ || (other && *other != file.slot);
  }
}

std::optional<EntryRun> Directory::find(std::string_view long_key,
                                        std::string_view short_key) const {
  std::optional<std::uint32_t> slot = by_long_name_.find(long_key);
  if (const std::optional<std::uint32_t> by_short = by_short_name_.find(short_key)) {
    slot = std::min(slot.value_or(*by_short), *by_short);
  }
  if (!slot) {
    return std::nullopt;
  }
  return EntryRun{.first = first_of_[*slot], .slot = *slot};
}

bool Directory::short_name_taken(const std::string& text) const {
  // A long name that a lookup of the alias would find takes it too.
  long_name_key(text, scratch_);
  return by_short_name_.find(text) || by_long_name_.find(scratch_);
}

std::optional<ShortName> Directory::make_alias(std::string_view name) {
  return short_alias(name, next_alias_,
                     [&](const std::string& text) { return short_name_taken(text); });
}

std::optional<std::uint32_t> Directory::find_free(std::uint32_t count) const {
  const std::uint32_t end = std::min(end_, slots_);
  std::uint32_t run = 0;
  for (std::uint32_t slot = first_free_; slot < end; ++slot) {
    run = used(slot) ? 0 : run + 1;
    if (run == count) {
      return slot + 1 - count;
    }
  }
  // The run that reaches the end goes on through the free entries after it.
  const std::uint32_t from = std::max(first_free_, end);
  if (count != 0 && run + (slots_ - from) >= count) {
    return from - run;
  }
  return std::nullopt;
}

FolderRoom Directory::room() const {
  FolderRoom room{.entries_per_cluster = per_cluster_, .root = is_root()};
  // Every entry from the end on is free: only those before it are looked at.
  const std::uint32_t end = std::min(end_, slots_);
  std::uint32_t run = 0;
  for (std::uint32_t slot = first_free_; slot < end; ++slot) {
    run = used(slot) ? 0 : run + 1;
    room.longest_run = std::max(room.longest_run, run);
  }
  run += slots_ - std::max(first_free_, end);
  room.longest_run = std::max(room.longest_run, run);
  room.tail = run;
  return room;
}

std::optional<Placement> Directory::place(std::uint32_t count) const {
  const FolderRoom now = room();
  const std::optional<std::uint32_t> growth = now.growth(count, costs::growth_left(slots_));
  if (!growth) {
    return std::nullopt;
  }
  if (*growth == 0) {
    return Placement{.first = *find_free(count), .growth = 0};
  }
  return Placement{.first = slots_ - now.tail, .growth = *growth};
}

void Directory::grow(std::span<const std::uint32_t> clusters) {
  clusters_.insert(clusters_.end(), clusters.begin(), clusters.end());
  const auto added = static_cast<std::uint32_t>(clusters.size()) * per_cluster_;
  slots_ += added;
  free_ += added;
  first_of_.resize(slots_, no_file);
  ++changes_;
  ++entry_set_changes_;
}

std::uint32_t Directory::delete_orphans_after(std::uint32_t from, WriteLog& log_to) {
  std::uint32_t end = from;
  for (; end < end_ && first_of_[end] == orphan_part; ++end) {
    bytes(end)[entry::name] = entry::deleted_mark;
    first_of_[end] = no_file;
  }
  for (std::uint32_t piece = end; piece > from;) {
    const std::uint32_t start =
        is_root() ? from : std::max(from, (piece - 1) / per_cluster_ * per_cluster_);
    log(start, piece - start, log_to);
    piece = start;
  }
  return end;
}

void Directory::log_orphans_deleted(std::uint32_t first, std::uint32_t end,
                                    WriteLog& log_to) const {
  // A cluster's entries are written in one step: those in the cluster the
  // new entries begin in are written over at once. The root is one cluster
  // here.
  if (is_root()) {
    return;
  }
  const std::uint32_t later = piece_end(first, end);
  for (std::uint32_t slot = end; slot > later;) {
    if (first_of_[slot - 1] != orphan_part) {
      --slot;
      continue;
    }
    // The run of orphaned parts that ends at slot, within its cluster.
    const std::uint32_t cluster_start = (slot - 1) / per_cluster_ * per_cluster_;
    std::uint32_t start = slot - 1;
    while (start > std::max(later, cluster_start) && first_of_[start - 1] == orphan_part) {
      --start;
    }
    log_to.add(offset(start), std::uint64_t{slot - start} * directory_entry_bytes,
               StepKind::deleted_entries);
    slot = start;
  }
}

void Directory::add(std::uint32_t first, std::u16string_view long_name, std::string_view long_key,
                    WriteLog& log_to) {
  const auto long_entries = static_cast<std::uint32_t>(entry::long_entries_for(long_name.size()));
  const EntryRun file{.first = first, .slot = first + long_entries};
  // Orphaned parts after the new entries would follow their short entry, and
  // those under them past their first cluster would follow their first long-name
  // entries until the rest is written: the disk shows them deleted before.
  delete_orphans_after(file.slot + 1, log_to);
  log_orphans_deleted(first, file.slot + 1, log_to);
  std::fill(first_of_.begin() + first, first_of_.begin() + file.slot + 1, no_file);
  if (file.slot >= end_) {
    end_ = file.slot + 1;
    // Entries past the end are taken as free whatever they hold; the one
    // after ours must say so now, before ours reach the disk.
    if (end_ < slots_ && bytes(end_)[entry::name] != entry::end_mark) {
      const entry::Bytes next = bytes(end_);
      std::fill(next.begin(), next.end(), 0);
      log(end_, 1, log_to);
    }
  }
  const std::uint8_t checksum = entry::checksum(short_name_of(bytes(file.slot)));
  for (std::uint32_t k = 0; k < long_entries; ++k) {
    entry::write_long_entry(bytes(first + k), long_name, k, checksum);
  }
  log(first, long_entries + 1, log_to);
  free_ -= long_entries + 1;
  while (first_free_ < slots_ && used(first_free_)) {
    ++first_free_;
  }
  ++changes_;
  ++entry_set_changes_;
  index_file(file, long_name, long_key);
}

void Directory::remove(const EntryRun& file, WriteLog& log_to) {
  for (std::uint32_t slot = file.first; slot <= file.slot; ++slot) {
    bytes(slot)[entry::name] = entry::deleted_mark;
  }
  // The short entry goes first: the long-name entries left for a moment
  // without it are what fsck.fat repairs without loss.
  log(file.slot, 1, log_to);
  log(file.first, file.slot - file.first, log_to);
  ++changes_;
  ++entry_set_changes_;
  index();
}

}  // namespace velm::fat
