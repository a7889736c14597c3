/*
 * Works on the root directory in place in the image, finding, adding and removing files. index()
 * pairs each valid run of long-name entries with its short entry and fills two maps from names to
 * short entries; find() reads both. To add a file, the caller gets a run from find_free(), fills
 * its short entry and calls add(), which writes the rest and updates maps and counts. remove()
 * marks the entries deleted and indexes afresh. The image is only borrowed and must outlive the
 * object.
 */
#include "fat/root_directory.h"

#include <algorithm>

#include "fat/case_folding.h"
#include "fat/code_page.h"
#include "fat/names.h"
#include "fat/utf.h"

namespace velm::fat {
namespace {

constexpr std::uint8_t order_mask = 0x1F;

ShortName short_name_of(entry::ConstBytes bytes) {
  ShortName name;
  std::copy_n(bytes.begin(), short_name_length, name.begin());
  return name;
}

bool long_entry(entry::ConstBytes bytes) {
  return (bytes[entry::attributes] & entry::long_name_mask) == entry::long_name;
}

// The long name that a run of long-name entries spells, read in disk order
// and checked entry by entry against their order numbers and checksum.
class LongNameReader {
 public:
  void reset() { reading_ = false; }

  void read(entry::ConstBytes bytes, std::uint32_t slot) {
    // The low five bits hold the order number; the flag for the last entry, which comes first on
    // disk, lies above them.
    const std::uint8_t order = bytes[entry::order] & order_mask;
    if ((bytes[entry::order] & entry::last_long_entry) != 0) {
      if (order == 0 || order > entry::max_long_entries) {
        reset();
        return;
      }
      reading_ = true;
      expected_ = order;
      checksum_ = bytes[entry::long_checksum];
      first_ = slot;
      units_.assign(std::size_t{order} * entry::units_per_long_entry, entry::name_padding);
    } else if (!reading_ || order == 0 || order + 1u != expected_ ||
               bytes[entry::long_checksum] != checksum_) {
      reset();
      return;
    }
    expected_ = order;
    const std::u16string part = entry::long_entry_units(bytes);
    // Parts arrive back to front: in a run of three, order 3 is copied first, to the last third.
    std::copy(part.begin(), part.end(),
              units_.begin() + std::ptrdiff_t{order - 1} * entry::units_per_long_entry);
  }

  // The long name of the short entry that follows the run: empty when the
  // run does not belong to it or spells no name.
  std::u16string_view name_for(entry::ConstBytes bytes, std::uint32_t& first) const {
    // Only a run read down to order 1 is whole, and only the checksum ties it to this short entry
    // rather than to another that took its place.
    if (!reading_ || expected_ != 1 || entry::checksum(short_name_of(bytes)) != checksum_) {
      return {};
    }
    first = first_;
    const std::u16string_view units(units_);
    // A name that fills its entries exactly has no end mark; find() then gives npos and substr()
    // takes all the units.
    return units.substr(0, units.find(entry::name_end));
  }

 private:
  bool reading_ = false;  // within a run of long-name entries
  std::uint32_t expected_ = 0;
  std::uint8_t checksum_ = 0;
  std::uint32_t first_ = 0;
  std::u16string units_;
};

}  // namespace

RootDirectory::RootDirectory(std::span<std::uint8_t> image, const Layout& layout)
    : image_(image),
      offset_(layout.root_offset()),
      slots_(layout.root_entries),
      first_of_(layout.root_entries) {
  index();
}

entry::ConstBytes RootDirectory::bytes(std::uint32_t slot) const {
  return entry::ConstBytes(image_.subspan(offset(slot), directory_entry_bytes));
}

entry::Bytes RootDirectory::bytes(std::uint32_t slot) {
  return entry::Bytes(image_.subspan(offset(slot), directory_entry_bytes));
}

std::uint64_t RootDirectory::offset(std::uint32_t slot) const {
  return offset_ + std::uint64_t{slot} * directory_entry_bytes;
}

// Entries from end_ on count as free whatever bytes they hold, so end_ must be right before this
// is asked.
bool RootDirectory::used(std::uint32_t slot) const {
  return slot < end_ && bytes(slot)[entry::name] != entry::deleted_mark;
}

void RootDirectory::index() {
  by_long_name_.clear();
  by_short_name_.clear();
  files_ = 0;
  end_ = slots_;
  LongNameReader long_name;
  for (std::uint32_t slot = 0; slot < slots_; ++slot) {
    const entry::ConstBytes b = bytes(slot);
    if (b[entry::name] == entry::end_mark) {
      end_ = slot;
      break;
    }
    if (b[entry::name] == entry::deleted_mark) {
      long_name.reset();
    } else if (long_entry(b)) {
      long_name.read(b, slot);
    } else {
      // first stays at the short entry unless name_for() accepts the run, so stray long-name
      // entries are not taken as part of the file.
      RootFile file{.first = slot, .slot = slot};
      const std::u16string_view name = long_name.name_for(b, file.first);
      long_name.reset();
      // A volume label is not indexed as a file, yet its entry still counts as used below.
      if ((b[entry::attributes] & entry::volume_label) == 0) {
        index_file(file, name);
      }
    }
  }
  free_ = 0;
  first_free_ = end_;
  // Walking down leaves the lowest free entry in first_free_. With 8 entries, end_ at 5 and entry
  // 2 deleted, free_ becomes 4 and first_free_ 2.
  for (std::uint32_t slot = slots_; slot-- > 0;) {
    if (!used(slot)) {
      ++free_;
      first_free_ = slot;
    }
  }
}

void RootDirectory::index_file(const RootFile& file, std::u16string_view long_name) {
  ++files_;
  first_of_[file.slot] = file.first;
  const std::string short_name = short_name_text(short_name_of(bytes(file.slot)));
  if (!long_name.empty()) {
    // try_emplace keeps what is there, so when index() meets a name twice the earlier entry wins.
    by_long_name_.try_emplace(encode_utf8(fold_case(decode_utf16(long_name))), file.slot);
  }
  // Other programs write short names of letters past ASCII in their code
  // page; such a name is found as a long name would be, never by its bytes,
  // which a UTF-8 name could spell.
  if (std::any_of(short_name.begin(), short_name.end(), [](char c) { return c & 0x80; })) {
    by_long_name_.try_emplace(encode_utf8(fold_case(decode_code_page_850(short_name))), file.slot);
  } else {
    by_short_name_.try_emplace(short_name, file.slot);
  }
}

std::optional<RootFile> RootDirectory::find(std::string_view name) const {
  std::optional<std::uint32_t> slot;
  if (const auto it = by_long_name_.find(long_name_key(name)); it != by_long_name_.end()) {
    slot = it->second;
  }
  if (const auto it = by_short_name_.find(short_name_key(name)); it != by_short_name_.end()) {
    // One file's long name may be another's short name: with short entries 9 and 4, the lower, 4,
    // is taken.
    slot = std::min(slot.value_or(it->second), it->second);
  }
  if (!slot) {
    return std::nullopt;
  }
  return RootFile{.first = first_of_[*slot], .slot = *slot};
}

bool RootDirectory::short_name_taken(const std::string& text) const {
  return by_short_name_.contains(text);
}

std::optional<std::uint32_t> RootDirectory::find_free(std::uint32_t count) const {
  std::uint32_t run = 0;
  // Nothing before first_free_ is free. For count 3 and free entries 5 to 7, run reaches 3 at
  // entry 7, and 7 + 1 - 3 gives 5.
  for (std::uint32_t slot = first_free_; slot < slots_; ++slot) {
    run = used(slot) ? 0 : run + 1;
    if (run == count) {
      return slot + 1 - count;
    }
  }
  return std::nullopt;
}

// first should come from find_free(), whose run starts at end_ at the latest; a later start would
// leave unwritten entries inside the part that counts as used.
std::uint32_t RootDirectory::add(std::uint32_t first, std::u16string_view long_name) {
  const std::uint32_t long_entries =
      static_cast<std::uint32_t>(entry::long_entries_for(long_name.size()));
  const RootFile file{.first = first, .slot = first + long_entries};
  if (long_entries > 0) {
    // The checksum is taken from the short entry's name, so that must be in place by now.
    entry::write_long_entries(image_.subspan(offset(first), long_entries * directory_entry_bytes),
                              long_name, entry::checksum(short_name_of(bytes(file.slot))));
  }
  std::uint32_t changed = long_entries + 1;
  if (file.slot >= end_) {
    end_ = file.slot + 1;
    // Entries past the end are taken as free whatever they hold; the one
    // after ours must say so now.
    if (end_ < slots_ && bytes(end_)[entry::name] != entry::end_mark) {
      const entry::Bytes next = bytes(end_);
      std::fill(next.begin(), next.end(), 0);
      ++changed;
    }
  }
  free_ -= long_entries + 1;
  // used() looks at end_ and at the bytes in the image, so this walk has to follow the changes to
  // both.
  while (first_free_ < slots_ && used(first_free_)) {
    ++first_free_;
  }
  index_file(file, long_name);
  return changed;
}

void RootDirectory::remove(const RootFile& file) {
  for (std::uint32_t slot = file.first; slot <= file.slot; ++slot) {
    bytes(slot)[entry::name] = entry::deleted_mark;
  }
  // Indexing anew, rather than erasing the file's keys, lets a later entry of the same name,
  // passed over before, be found now.
  index();
}

}  // namespace velm::fat
