#include "e2e/run_output.h"

#include <filesystem>
#include <regex>

namespace velm::e2e {

std::string described_name(std::string line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
    line.pop_back();
  }
  if (!line.empty() && line.front() == '"') {
    return line.substr(1, line.find('"', 1) - 1);
  }
  return line.substr(0, line.find(' '));
}

std::vector<std::string> mask_unused_figures(std::string& output) {
  static const std::regex figure(R"((Unused [^:\n]*: )(\d+))");
  std::vector<std::string> figures;
  std::string masked;
  auto begin = output.cbegin();
  std::smatch match;
  while (std::regex_search(begin, output.cend(), match, figure)) {
    // Keeps the text up to the digits, so "Unused x: 512" becomes "Unused x: N" and "512" is
    // returned.
    masked.append(begin, match[2].first);
    masked += "N";
    figures.push_back(match[2]);
    begin = match[2].second;
  }
  masked.append(begin, output.cend());
  // Assigned only after the loop, whose iterators point into the old text.
  output = masked;
  return figures;
}

void DriveA::SetUp() {
  source = scratch.path() + "/src";
  disk = scratch.path() + "/disk";
  std::filesystem::create_directory(source);
  std::filesystem::create_directory(disk);
}

ProcessOptions options_in(const ScratchDirectory& scratch, std::vector<std::string> arguments,
                          const std::string& drive_a, std::string input) {
  ProcessOptions o;
  o.arguments = std::move(arguments);
  o.env = {{"VELM_DRIVE_A", drive_a}};
  o.input = std::move(input);
  o.directory = scratch.path();
  return o;
}

ProcessOptions DriveA::options(std::vector<std::string> arguments, std::string input) const {
  return options_in(scratch, std::move(arguments), disk, std::move(input));
}

}  // namespace velm::e2e
