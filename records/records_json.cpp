// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_json.h"

#include <cstdint>
#include <map>

#include "core/click_text.h"
#include "core/json_text.h"

namespace plovix::records {
namespace {

// A field's value: one of four kinds (a plain struct: GCC's -Wmaybe-uninitialized misreads
// a variant holding a string under the sanitizers).
struct Value {
  enum Kind { kText, kNumber, kBool, kMoves } kind = kText;
  std::string text;
  std::uint64_t number = 0;
  bool flag = false;
  std::vector<Click> moves;
};

// A reader of one object whose fields are strings, whole numbers, booleans or an array of
// moves (objects of whole numbers and strings, as JsonMove writes them); each Read* leaves
// `pos` after what it read.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<std::map<std::string, Value>> Object(std::string* error) {
    std::map<std::string, Value> fields;
    Blank();
    if (!Take('{')) return Fail(error, "not a JSON object");
    Blank();
    if (Take('}')) return End(fields, error);
    for (;;) {
      Blank();
      std::optional<std::string> name = String();
      if (!name) return Fail(error, "a field name expected");
      Blank();
      if (!Take(':')) return Fail(error, "':' expected");
      Blank();
      std::optional<Value> value = ValueHere();
      if (!value)
        return Fail(error,
                    "field '" + *name + "': a string, number, boolean or array of moves expected");
      fields[*name] = std::move(*value);
      Blank();
      if (Take(',')) continue;
      if (Take('}')) return End(fields, error);
      return Fail(error, "',' or '}' expected");
    }
  }

 private:
  std::optional<std::map<std::string, Value>> End(std::map<std::string, Value>& fields,
                                                  std::string* error) {
    Blank();
    if (pos_ != text_.size()) return Fail(error, "text after the object");
    return std::move(fields);
  }
  std::nullopt_t Fail(std::string* error, std::string message) {
    if (error) *error = message + " at character " + std::to_string(pos_ + 1);
    return std::nullopt;
  }
  void Blank() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\r' || text_[pos_] == '\n'))
      ++pos_;
  }
  bool Take(char ch) {
    if (pos_ < text_.size() && text_[pos_] == ch) {
      ++pos_;
      return true;
    }
    return false;
  }
  bool TakeWord(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  std::optional<std::string> String() {
    if (!Take('"')) return std::nullopt;
    std::string out;
    while (pos_ < text_.size()) {
      const char ch = text_[pos_++];
      if (ch == '"') return out;
      if (static_cast<unsigned char>(ch) < 0x20) return std::nullopt;
      if (ch != '\\') {
        out += ch;
        continue;
      }
      if (pos_ >= text_.size()) return std::nullopt;
      const char escaped = text_[pos_++];
      if (escaped == '"' || escaped == '\\' || escaped == '/') {
        out += escaped;
      } else if (escaped == 'u' && pos_ + 4 <= text_.size() && text_.substr(pos_, 2) == "00") {
        // Only the control characters LineJson writes this way.
        unsigned value = 0;
        for (char hex : text_.substr(pos_ + 2, 2)) {
          value = value * 16 + static_cast<unsigned>(hex >= 'a'   ? hex - 'a' + 10
                                                     : hex >= 'A' ? hex - 'A' + 10
                                                                  : hex - '0');
        }
        out += static_cast<char>(value);
        pos_ += 4;
      } else {
        return std::nullopt;
      }
    }
    return std::nullopt;
  }
  std::optional<Value> ValueHere() {
    if (pos_ < text_.size() && text_[pos_] == '"') {
      std::optional<std::string> text = String();
      if (!text) return std::nullopt;
      return Value{Value::kText, std::move(*text), 0, false, {}};
    }
    if (TakeWord("true")) return Value{Value::kBool, {}, 0, true, {}};
    if (TakeWord("false")) return Value{Value::kBool, {}, 0, false, {}};
    if (Take('[')) return Moves();
    return Number();
  }
  std::optional<Value> Number() {
    std::uint64_t number = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const std::uint64_t digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
      number = number * 10 + digit;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return Value{Value::kNumber, {}, number, false, {}};
  }
  // After '[': moves up to ']'. A move needs its column and row, 0 .. 15; a cell or a text
  // given with them must be theirs, so that a hand-edited move cannot say two things.
  std::optional<Value> Moves() {
    Value value{Value::kMoves, {}, 0, false, {}};
    Blank();
    if (Take(']')) return value;
    for (;;) {
      Blank();
      std::optional<Click> move = Move();
      if (!move) return std::nullopt;
      value.moves.push_back(*move);
      Blank();
      if (Take(',')) continue;
      if (Take(']')) return value;
      return std::nullopt;
    }
  }
  std::optional<Click> Move() {
    if (!Take('{')) return std::nullopt;
    std::optional<std::uint64_t> col, row, cell;
    std::optional<std::string> line, text;
    Blank();
    if (!Take('}')) {
      for (;;) {
        Blank();
        std::optional<std::string> name = String();
        Blank();
        if (!name || !Take(':')) return std::nullopt;
        Blank();
        if (*name == "text" || *name == "click") {
          std::optional<std::string>& field = *name == "text" ? line : text;
          field = String();
          if (!field) return std::nullopt;
        } else {
          std::optional<Value> number = Number();
          if (!number) return std::nullopt;
          if (*name == "col")
            col = number->number;
          else if (*name == "row")
            row = number->number;
          else if (*name == "cell")
            cell = number->number;
          else
            return std::nullopt;
        }
        Blank();
        if (Take(',')) continue;
        if (Take('}')) break;
        return std::nullopt;
      }
    }
    if (!col || !row || *col > 15 || *row > 15) return std::nullopt;
    const Click click{static_cast<std::int32_t>(*col), static_cast<std::int32_t>(*row)};
    if (cell && *cell != *row * 16 + *col) return std::nullopt;
    if (line && *line != MoveLogLine(click.col, click.row)) return std::nullopt;
    if (text && *text != ClickText(click)) return std::nullopt;
    return click;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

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

std::optional<ParsedLine> ParseLineJson(std::string_view text, std::string* error) {
  Reader reader(text);
  const std::optional<std::map<std::string, Value>> fields = reader.Object(error);
  if (!fields) return std::nullopt;
  auto fail = [&](std::string message) -> std::optional<ParsedLine> {
    if (error) *error = std::move(message);
    return std::nullopt;
  };
  ParsedLine parsed;
  auto text_field = [&](const char* name, std::string& out, bool required) {
    const auto it = fields->find(name);
    if (it == fields->end()) return !required;
    if (it->second.kind != Value::kText) return false;
    out = it->second.text;
    return true;
  };
  if (!text_field("sequence", parsed.key.sequence, false) ||
      !text_field("board_code", parsed.key.board_code, false))
    return fail("sequence and board_code must be strings");
  if (parsed.key.sequence.empty() == parsed.key.board_code.empty())
    return fail("one of sequence and board_code expected");
  // The clicks as moves; a string of C,R pairs is what lines written before the moves became
  // objects hold.
  const auto clicks = fields->find("clicks");
  if (clicks == fields->end()) return fail("clicks expected, an array of moves");
  if (clicks->second.kind == Value::kMoves) {
    parsed.line.clicks = clicks->second.moves;
  } else if (clicks->second.kind == Value::kText) {
    std::optional<std::vector<Click>> read = ParseClicks(clicks->second.text);
    if (!read) return fail("clicks do not read as C,R pairs");
    parsed.line.clicks = std::move(*read);
  } else {
    return fail("clicks expected, an array of moves");
  }
  if (!text_field("source", parsed.line.source, false) ||
      !text_field("options", parsed.line.options, false) ||
      !text_field("program_version", parsed.line.version, false) ||
      !text_field("date", parsed.line.date, false))
    return fail("source, options, program_version and date must be strings");
  if (const auto it = fields->find("proven_shortest"); it != fields->end()) {
    if (it->second.kind != Value::kBool) return fail("proven_shortest must be true or false");
    parsed.line.proven_shortest = it->second.flag;
  }
  if (const auto it = fields->find("work"); it != fields->end()) {
    if (it->second.kind != Value::kNumber) return fail("work must be a whole number");
    parsed.line.work = it->second.number;
  }
  if (const auto it = fields->find("hits"); it != fields->end()) {
    if (it->second.kind != Value::kNumber || it->second.number > 256)
      return fail("hits must be a whole number 0 .. 256");
    parsed.line.hits = static_cast<int>(it->second.number);
  }
  return parsed;
}

}  // namespace plovix::records
