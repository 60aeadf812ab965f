// SPDX-License-Identifier: GPL-3.0-or-later
// The records' line reader never crashes (no exception of its JSON library escapes), says why
// it refuses in printable words at a column inside the line, and agrees with the writer: a
// line it takes, written again, reads back as the same line, and is written the same.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/printable_text.h"
#include "records/records_json.h"

namespace {

bool SameLine(const plovix::records::ParsedLine& a, const plovix::records::ParsedLine& b) {
  return a.key == b.key && a.line.clicks == b.line.clicks && a.line.hits == b.line.hits &&
         a.line.proven_shortest == b.line.proven_shortest && a.line.source == b.line.source &&
         a.line.options == b.line.options && a.line.work == b.line.work &&
         a.line.version == b.line.version && a.line.date == b.line.date;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using plovix::records::LineJson;
  using plovix::records::ParseLineJson;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  plovix::records::LineJsonError error;
  const auto parsed = ParseLineJson(text, &error);
  if (!parsed) {
    if (error.message.empty() || plovix::PrintableText(error.message) != error.message)
      std::abort();
    if (error.column < 0 ||
        static_cast<std::size_t>(error.column) > plovix::CharacterCount(text) + 1)
      std::abort();
    return 0;
  }
  if (parsed->line.proven_shortest) std::abort();
  const std::string written = LineJson(parsed->key, parsed->line);
  if (written.find('\n') != std::string::npos) std::abort();
  const auto again = ParseLineJson(written, &error);
  if (!again || !SameLine(*parsed, *again) || LineJson(again->key, again->line) != written)
    std::abort();
  return 0;
}
