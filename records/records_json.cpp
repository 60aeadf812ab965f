// SPDX-License-Identifier: GPL-3.0-or-later
#include "records/records_json.h"

#include <cstdint>
#include <map>

namespace plovix::records {
namespace {

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') {
      out.append(1, '\\').append(1, ch);
    } else if (static_cast<unsigned char>(ch) < 0x20) {
      constexpr char kHex[] = "0123456789abcdef";
      out.append("\\u00").append(1, kHex[(ch >> 4) & 0xF]).append(1, kHex[ch & 0xF]);
    } else {
      out += ch;
    }
  }
  return out + "\"";
}

// A field's value: one of three kinds (a plain struct: GCC's -Wmaybe-uninitialized misreads
// a variant holding a string under the sanitizers).
struct Value {
  enum Kind { kText, kNumber, kBool } kind = kText;
  std::string text;
  std::uint64_t number = 0;
  bool flag = false;
};

// A reader of one flat object; each Read* leaves `pos` after what it read.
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
      if (!value) return Fail(error, "field '" + *name + "': a string, number or boolean expected");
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
      return Value{Value::kText, std::move(*text), 0, false};
    }
    if (TakeWord("true")) return Value{Value::kBool, {}, 0, true};
    if (TakeWord("false")) return Value{Value::kBool, {}, 0, false};
    std::uint64_t number = 0;
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') {
      const std::uint64_t digit = static_cast<std::uint64_t>(text_[pos_] - '0');
      if (number > (UINT64_MAX - digit) / 10) return std::nullopt;
      number = number * 10 + digit;
      ++pos_;
    }
    if (pos_ == start) return std::nullopt;
    return Value{Value::kNumber, {}, number, false};
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string LineJson(const PositionKey& key, const KnownLine& line) {
  return "{\"version\": 2, \"sequence\": " + Quoted(key.sequence) +
         ", \"board_code\": " + Quoted(key.board_code) +
         ", \"hits\": " + std::to_string(line.hits) +
         ", \"clicks\": " + Quoted(FormatClicks(line.clicks)) +
         ", \"proven_shortest\": " + (line.proven_shortest ? "true" : "false") +
         ", \"source\": " + Quoted(line.source) + ", \"options\": " + Quoted(line.options) +
         ", \"work\": " + std::to_string(line.work) +
         ", \"program_version\": " + Quoted(line.version) + ", \"date\": " + Quoted(line.date) +
         "}";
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
  std::string clicks;
  if (!text_field("sequence", parsed.key.sequence, false) ||
      !text_field("board_code", parsed.key.board_code, false))
    return fail("sequence and board_code must be strings");
  if (parsed.key.sequence.empty() == parsed.key.board_code.empty())
    return fail("one of sequence and board_code expected");
  if (!text_field("clicks", clicks, true)) return fail("clicks expected, a string");
  std::optional<std::vector<Click>> read = ParseClicks(clicks);
  if (!read) return fail("clicks do not read as C,R pairs");
  parsed.line.clicks = std::move(*read);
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
