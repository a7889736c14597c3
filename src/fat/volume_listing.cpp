// What a folder of a volume holds, read back: its entries by name, the
// folders they lead to and where their data lies; and a file taken off.
#include <algorithm>
#include <cerrno>

#include "fat/bytes.h"
#include "fat/code_page.h"
#include "fat/long_name_reader.h"
#include "fat/utf.h"
#include "fat/volume.h"

namespace velm::fat {
namespace {

constexpr std::uint8_t space = 0x20;

// The characters of a part of a short name, its padding cut, in small
// letters where `lower` says so; bytes past ASCII in code page 850.
std::string short_part(std::span<const std::uint8_t> part, bool lower) {
  std::size_t length = part.size();
  while (length > 0 && part[length - 1] == space) {
    --length;
  }
  std::string text(reinterpret_cast<const char*>(part.data()), length);
  if (lower) {
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
      return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
  }
  if (std::any_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; })) {
    return encode_utf8(decode_code_page_850(text));
  }
  return text;
}

// The name a short entry shows without a long name: "BASE.EXT", or "BASE".
std::string shown_short_name(entry::ConstBytes bytes) {
  const std::uint8_t case_bits = bytes[entry::case_bits];
  std::string name =
      short_part(bytes.subspan(0, short_base_length), (case_bits & entry::lower_case_base) != 0);
  // A first byte of 0x05 stands for 0xE5, which marks a deleted entry.
  constexpr char kanji_lead = 0x05;
  if (!name.empty() && name.front() == kanji_lead) {
    name = encode_utf8(decode_code_page_850("\xE5")) + name.substr(1);
  }
  const std::string extension = short_part(bytes.subspan(short_base_length, short_extension_length),
                                           (case_bits & entry::lower_case_extension) != 0);
  if (!extension.empty()) {
    name += '.';
    name += extension;
  }
  return name;
}

}  // namespace

std::vector<Entry> Volume::entries(Folder folder) const {
  std::vector<Entry> found;
  if (!owns(folder)) {
    return found;
  }
  const Directory& dir = directory(folder);
  dir.for_each_file([&](const EntryRun& run) {
    const entry::ConstBytes bytes = dir.bytes(run.slot);
    Entry entry{.name = {},
                .folder = (bytes[entry::attributes] & entry::directory) != 0,
                .attributes = bytes[entry::attributes],
                .size = get32(bytes, entry::size),
                .date = get16(bytes, entry::write_date),
                .time = get16(bytes, entry::write_time),
                .start = get16(bytes, entry::first_cluster)};
    if (run.first < run.slot) {
      LongNameReader reader;
      for (std::uint32_t slot = run.first; slot < run.slot; ++slot) {
        reader.read(dir.bytes(slot), slot);
      }
      std::uint32_t first = run.slot;
      const std::u16string_view long_name = reader.name_for(bytes, first);
      if (!long_name.empty()) {
        entry.name = encode_utf8(decode_utf16(long_name));
      }
    }
    if (entry.name.empty()) {
      entry.name = shown_short_name(bytes);
    }
    found.push_back(std::move(entry));
  });
  return found;
}

std::vector<WriteStep> Volume::entry_runs(const Entry& entry) const {
  std::vector<WriteStep> runs;
  if (!entry.folder && fat_.data_cluster(entry.start)) {
    runs_of(fat_.chain(entry.start), runs);
  }
  return runs;
}

Status Volume::remove_file(Folder folder, std::string_view name) {
  const Result<Lookup> file = find_file(folder, name);
  if (!file.ok()) {
    return fail(file.error());
  }
  remove(directory(folder), *file);
  return {};
}

}  // namespace velm::fat
