// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_json.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

#include "core/click_text.h"
#include "core/json_text.h"
#include "core/printable_text.h"

namespace plovix::records {
namespace {

using Json = nlohmann::json;

std::nullopt_t Fail(LineJsonError* error, std::size_t column, std::string message) {
  if (error) *error = LineJsonError{static_cast<int>(column), std::move(message)};
  return std::nullopt;
}

// The column, in characters from 1, of the character that holds the byte at `pos` (the
// library may name a byte inside one).
std::size_t ColumnOf(std::string_view text, std::size_t pos) {
  std::size_t column = 1;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = std::max<std::size_t>(Utf8CharacterLength(text, at), 1);
    if (at + length > pos) break;
    at += length;
    ++column;
  }
  return column;
}

// The library's words without its own prefix ("[json.exception.parse_error.101] parse error at
// line 1, column 9: syntax error while parsing value - "): the place is said by our column.
std::string LibraryWords(std::string_view what) {
  if (const std::size_t at = what.find("column "); at != std::string_view::npos) {
    if (const std::size_t colon = what.find(": ", at); colon != std::string_view::npos)
      what.remove_prefix(colon + 2);
  } else if (const std::size_t bracket = what.find("] "); bracket != std::string_view::npos) {
    what.remove_prefix(bracket + 2);
  }
  constexpr std::string_view kNoise = "syntax error while parsing value - ";
  if (what.starts_with(kNoise)) what.remove_prefix(kNoise.size());
  return PrintableText(what);
}

// A field as an optional one is read: missing and null are the same.
const Json* Field(const Json& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

// A whole number 0 .. max, however JSON writes it (18, 18.0, 1.8e1).
std::optional<std::uint64_t> WholeNumber(const Json& value, std::uint64_t max) {
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    if (number <= max) return number;
  } else if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();  // negative, or -0
    if (number == 0) return 0;
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    // 2^64 is the first double past every uint64_t.
    if (number >= 0 && number < 18446744073709551616.0 && std::floor(number) == number) {
      const auto whole = static_cast<std::uint64_t>(number);
      if (whole <= max) return whole;
    }
  }
  return std::nullopt;
}

// "YYYY-MM-DDTHH:MM:SSZ", as UtcNow writes it.
bool IsUtcDate(std::string_view date) {
  constexpr std::string_view kShape = "0000-00-00T00:00:00Z";
  if (date.size() != kShape.size()) return false;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool digit = date[i] >= '0' && date[i] <= '9';
    if (kShape[i] == '0' ? !digit : date[i] != kShape[i]) return false;
  }
  return true;
}

// A move needs its column and row, 0 .. 15; a cell, a click or a text given with them must be
// theirs, so that a hand-edited move cannot say two things. Other fields are another writer's.
std::optional<Click> MoveOf(const Json& move, std::string& why) {
  if (!move.is_object()) {
    why = "an object expected";
    return std::nullopt;
  }
  const Json* col = Field(move, "col");
  const Json* row = Field(move, "row");
  if (!col || !row) {
    why = "its \"col\" and \"row\" expected";
    return std::nullopt;
  }
  const std::optional<std::uint64_t> c = WholeNumber(*col, 15);
  const std::optional<std::uint64_t> r = WholeNumber(*row, 15);
  if (!c || !r) {
    why = "\"col\" and \"row\" must be whole numbers 0 .. 15";
    return std::nullopt;
  }
  const Click click{static_cast<std::int32_t>(*c), static_cast<std::int32_t>(*r)};
  if (const Json* cell = Field(move, "cell"); cell && WholeNumber(*cell, 255) != *r * 16 + *c) {
    why = "its \"cell\" is not row * 16 + col";
    return std::nullopt;
  }
  if (const Json* text = Field(move, "text");
      text && (!text->is_string() ||
               text->get_ref<const std::string&>() != MoveLogLine(click.col, click.row))) {
    why = "its \"text\" is not \"" + MoveLogLine(click.col, click.row) + "\"";
    return std::nullopt;
  }
  if (const Json* given = Field(move, "click");
      given && (!given->is_string() || given->get_ref<const std::string&>() != ClickText(click))) {
    why = "its \"click\" is not \"" + ClickText(click) + "\"";
    return std::nullopt;
  }
  return click;
}

}  // namespace

// Both key fields are written, the unset one as an empty string, which ParseLineJson treats as
// absent. The field names must stay in step with those it looks up.
std::string LineJson(const PositionKey& key, const KnownLine& line) {
  return JsonStart() + "\"sequence\": " + JsonString(key.sequence) +
         ", \"board_code\": " + JsonString(key.board_code) +
         ", \"hits\": " + std::to_string(line.hits) + ", \"clicks\": " + JsonMoves(line.clicks) +
         ", \"proven_shortest\": " + (line.proven_shortest ? "true" : "false") +
         ", \"source\": " + JsonString(line.source) + ", \"options\": " + JsonString(line.options) +
         ", \"work\": " + std::to_string(line.work) +
         ", \"program_version\": " + JsonString(line.version) +
         ", \"date\": " + JsonString(line.date) + "}";
}

std::optional<ParsedLine> ParseLineJson(std::string_view text, LineJsonError* error) {
  // The bytes first, by our own decoder: the library finds a bad byte only at the end of its
  // string, and reads a NUL as the end of the text.
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = Utf8CharacterLength(text, pos);
    if (length == 0)
      return Fail(error, ColumnOf(text, pos),
                  "not UTF-8: the byte " + PrintableCharacterAt(text, pos));
    if (text[pos] == '\0') return Fail(error, ColumnOf(text, pos), "a NUL byte");
    pos += length;
  }
  Json document;
  try {
    document = Json::parse(text);
  } catch (const Json::parse_error& e) {
    // e.byte: how many bytes were read, the last one being where it failed.
    return Fail(error, ColumnOf(text, e.byte > 0 ? e.byte - 1 : 0),
                "not JSON: " + LibraryWords(e.what()));
  } catch (const Json::exception& e) {
    // A number past a double's range: valid JSON, but no field of ours holds one.
    return Fail(error, 0, LibraryWords(e.what()));
  }
  if (!document.is_object()) return Fail(error, 0, "not a JSON object");

  ParsedLine parsed;
  // A text field, "" where it is missing or null.
  auto text_field = [&](const char* name, std::string& out) {
    const Json* value = Field(document, name);
    if (!value) return true;
    if (!value->is_string()) return false;
    out = value->get<std::string>();
    return true;
  };
  for (auto [name, out] :
       {std::pair{"sequence", &parsed.key.sequence},
        std::pair{"board_code", &parsed.key.board_code}, std::pair{"source", &parsed.line.source},
        std::pair{"options", &parsed.line.options},
        std::pair{"program_version", &parsed.line.version}, std::pair{"date", &parsed.line.date}}) {
    if (!text_field(name, *out))
      return Fail(error, 0, std::string("\"").append(name).append("\" must be a string"));
  }
  if (parsed.key.sequence.empty() == parsed.key.board_code.empty())
    return Fail(error, 0, "one of \"sequence\" and \"board_code\" expected");
  if (!parsed.line.date.empty() && !IsUtcDate(parsed.line.date))
    return Fail(error, 0, "\"date\" must be a UTC time YYYY-MM-DDTHH:MM:SSZ, or empty");

  const Json* clicks = Field(document, "clicks");
  if (clicks && clicks->is_array()) {
    for (std::size_t i = 0; i < clicks->size(); ++i) {
      std::string why;
      const std::optional<Click> move = MoveOf((*clicks)[i], why);
      if (!move) return Fail(error, 0, "click " + std::to_string(i + 1) + ": " + why);
      parsed.line.clicks.push_back(*move);
    }
  } else if (clicks && clicks->is_string()) {
    // The string of C,R pairs that lines written before the moves became objects hold.
    std::optional<std::vector<Click>> read = ParseClicks(clicks->get_ref<const std::string&>());
    if (!read) return Fail(error, 0, "\"clicks\" do not read as C,R pairs");
    parsed.line.clicks = std::move(*read);
  } else {
    return Fail(error, 0, "\"clicks\" expected, an array of moves");
  }

  // Read for its kind alone: whether a line is the shortest is never taken from a file.
  if (const Json* proven = Field(document, "proven_shortest"); proven && !proven->is_boolean())
    return Fail(error, 0, "\"proven_shortest\" must be true or false");
  if (const Json* work = Field(document, "work")) {
    const std::optional<std::uint64_t> number = WholeNumber(*work, UINT64_MAX);
    if (!number) return Fail(error, 0, "\"work\" must be a whole number");
    parsed.line.work = *number;
  }
  if (const Json* hits = Field(document, "hits")) {
    const std::optional<std::uint64_t> number = WholeNumber(*hits, 256);
    if (!number) return Fail(error, 0, "\"hits\" must be a whole number 0 .. 256");
    parsed.line.hits = static_cast<int>(*number);
  }
  return parsed;
}

}  // namespace plovix::records
