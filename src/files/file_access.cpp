/*
 * Keeps a persistent list of chart paths and puts them back into the page's file scope. remember()
 * and forget() each read the record, change the list and write it whole under one lock. read()
 * sanitizes what it loads, so entries that no longer pass are gone after the next write.
 * restore_remembered_access() grants the chosen folder first, then each listed file that still
 * resolves to itself.
 */
#include "files/file_access.hpp"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "lib/path_resolve.hpp"
#include "lib/path_text.hpp"
#include "lib/utf8_text.hpp"
#include "files/record_file.hpp"
#include "lib/bounded_json.hpp"
#include "lib/json.hpp"

namespace quillora_lib::files {

std::vector<std::string> sanitize_remembered(const std::vector<std::string>& list,
                                             const std::string& extension) {
  std::vector<std::string> out;
  if (extension.empty()) return out;
  for (const auto& path : list) {
    auto ext = extension_of(path);
    if (is_absolute(path) && !has_parent_dir(path) && ext && ascii_iequals(*ext, extension))
      out.push_back(path);
  }
  return out;
}

RememberedAccess::RememberedAccess(std::optional<std::string> records, AtomicWriter& writer)
    : records_(std::move(records)), writer_(writer) {}

std::optional<std::string> RememberedAccess::record_path() const {
  // Without a records folder, read() gives an empty list and write() does nothing.
  if (!records_) return std::nullopt;
  return join_path(*records_, kFileAccessRecord);
}

std::vector<std::string> RememberedAccess::read() const {
  auto record = record_path();
  if (!record) return {};
  auto text = read_record(*record);
  if (!text) return {};
  // Text that does not parse becomes a null value, which the array check below turns into an empty
  // list.
  Json value = parse_bounded_json(*text).value_or(Json());
  if (!value.is_array()) return {};
  std::vector<std::string> list;
  for (const auto& item : value) {
    // One entry that is not a string discards the whole list, not just that entry.
    if (!item.is_string()) return {};
    list.push_back(item.get<std::string>());
  }
  return sanitize_remembered(list, kChartExtension);
}

void RememberedAccess::write(const std::vector<std::string>& list) {
  auto record = record_path();
  if (!record) return;
  Json array = Json::array();
  for (const auto& path : list) array.push_back(to_text_lossy(path));
  write_record(writer_, *record, array.dump());  // a failure leaves the former record
}

void RememberedAccess::remember(const std::vector<std::string>& paths) {
  std::lock_guard hold(mutex_);
  std::vector<std::string> list = read();
  // Walking backwards while inserting at the front keeps the given order: remembering A, B on the
  // list C, A gives B, C, A and then A, B, C.
  for (auto it = paths.rbegin(); it != paths.rend(); ++it) {
    const std::string& path = *it;
    std::erase_if(list, [&](const std::string& entry) { return same_path(entry, path); });
    list.insert(list.begin(), path);
  }
  // New paths go in at the front, so the cut drops the entries remembered longest ago.
  if (list.size() > kMaxRemembered) list.resize(kMaxRemembered);
  write(list);
}

void RememberedAccess::forget(const std::vector<std::string>& paths) {
  std::lock_guard hold(mutex_);
  std::vector<std::string> list = read();
  // Counted after read() has sanitized, so entries dropped there do not by themselves cause a
  // write.
  std::size_t before = list.size();
  std::erase_if(list, [&](const std::string& entry) {
    return std::any_of(paths.begin(), paths.end(),
                       [&](const std::string& path) { return same_path(entry, path); });
  });
  if (list.size() != before) write(list);
}

void restore_remembered_access(FileScope* scope, const ChartsFolder& charts,
                               const RememberedAccess& remembered) {
  if (!scope) return;
  // read_chosen() drops (and logs) a recorded folder the charts-folder rule
  // refuses, so the page is never granted one the picker would not take.
  if (auto folder = charts.read_chosen()) {
    // A folder the scope refuses is logged, and the remembered files below are still restored.
    try {
      scope->allow_directory(*folder, /*recursive=*/false);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[quillora] could not restore the chosen charts folder: %s\n", e.what());
    }
  }
  for (const auto& path : remembered.read()) {
    // Entries are stored resolved. One that resolves elsewhere now (a link
    // put in its place or on its way) is not granted: a name never carries
    // its grant to whatever it points at later.
    auto resolved = resolve_path(path);
    if (!resolved || !same_path(*resolved, path)) {
      std::fprintf(stderr, "[quillora] could not restore access to a remembered chart: it is reached through a link now\n");
      continue;
    }
    // Caught per file, so one refused path does not keep the rest from being granted.
    try {
      scope->allow_file(*resolved);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "[quillora] could not restore access to a remembered chart: %s\n", e.what());
    }
  }
}

}  // namespace quillora_lib::files
