// SPDX-License-Identifier: GPL-3.0-or-later
// A small, strict XML reader for the tests of the pictures: elements, attributes, text and
// the five predefined entities; no DTD, no namespaces beyond plain attribute names. Enough to
// refuse a document that is not well-formed, and to walk the SVG the pictures write.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plovix::testing {

// A recursive descent parser that turns text into a tree of elements, each parent owning its
// children. Parse runs Document, which handles what surrounds the root and calls Element, which
// calls itself for nested elements. They share one cursor, pos_, which moves forward over the
// text, and a failure travels up as a null pointer while the message stays in error_. Names,
// values and text are copied into the tree, so it can outlive the parsed text.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attributes;
  std::string text;  // the character data directly inside, entities replaced
  std::vector<std::unique_ptr<XmlElement>> children;

  std::string Attribute(const std::string& key) const {
    const auto it = attributes.find(key);
    // A missing attribute and an empty one look the same here, so FindAll with an empty value also
    // matches elements that lack the key.
    return it == attributes.end() ? std::string() : it->second;
  }
  // Every element below (not this one) named `element_name` with `key` = `value`, in order.
  void FindAll(std::string_view element_name, const std::string& key, const std::string& value,
               std::vector<const XmlElement*>& out) const {
    // A match is added before its own descendants, which gives document order. The results are
    // appended to what `out` already holds, and the pointers stay valid only as long as the tree
    // does.
    for (const auto& child : children) {
      if (child->name == element_name && child->Attribute(key) == value) out.push_back(child.get());
      child->FindAll(element_name, key, value, out);
    }
  }
};

class XmlReader {
 public:
  // The root element of `text`, or nothing with `error` saying what is wrong and where.
  static std::unique_ptr<XmlElement> Parse(std::string_view text, std::string* error) {
    XmlReader reader(text);
    auto root = reader.Document();
    // `error` may be null, and stays untouched on success. The position is where reading stopped,
    // which can be past the start of the fault: for an unterminated value it is just after the
    // opening quote.
    if (!root && error) *error = reader.error_ + " at byte " + std::to_string(reader.pos_);
    return root;
  }

 private:
  explicit XmlReader(std::string_view text) : text_(text) {}

  std::unique_ptr<XmlElement> Document() {
    // Tested before any space is skipped, so a declaration counts only at byte 0. After a leading
    // blank it reaches Element, which refuses '?' as a name.
    if (Starts("<?xml")) {
      const std::size_t end = text_.find("?>", pos_);
      if (end == std::string_view::npos) return Fail("unterminated declaration");
      pos_ = end + 2;
    }
    SkipMisc();
    auto root = Element();
    if (!root) return nullptr;
    SkipMisc();
    if (pos_ != text_.size()) return Fail("content after the root element");
    return root;
  }

  // Expects the cursor on '<' and on success leaves it just past the element's end.
  std::unique_ptr<XmlElement> Element() {
    if (!Starts("<")) return Fail("expected an element");
    ++pos_;
    auto element = std::make_unique<XmlElement>();
    element->name = Name();
    if (element->name.empty()) return Fail("expected an element name");
    for (;;) {
      // Remembered because space is optional before '>' and "/>" but required before an attribute:
      // a="1"b="2" is refused.
      const bool spaced = SkipSpace();
      if (Starts("/>")) {
        pos_ += 2;
        return element;
      }
      if (Starts(">")) {
        ++pos_;
        break;
      }
      if (!spaced) return Fail("expected a space before an attribute");
      const std::string key = Name();
      if (key.empty()) return Fail("expected an attribute name");
      SkipSpace();
      if (!Starts("=")) return Fail("expected '=' after " + key);
      ++pos_;
      SkipSpace();
      // The end is tested first, since indexing a string_view at its size is undefined.
      if (pos_ >= text_.size() || (text_[pos_] != '"' && text_[pos_] != '\'')) {
        return Fail("expected a quoted value for " + key);
      }
      // The value ends at the same kind of quote that opened it, so the other kind may appear
      // inside.
      const char quote = text_[pos_++];
      const std::size_t end = text_.find(quote, pos_);
      if (end == std::string_view::npos) return Fail("unterminated value");
      auto value = Characters(text_.substr(pos_, end - pos_));
      if (!value || value->find('<') != std::string::npos) return Fail("bad attribute value");
      // emplace keeps an existing entry and reports false, which is how a duplicate attribute is
      // caught.
      if (!element->attributes.emplace(key, *value).second) return Fail("repeated " + key);
      pos_ = end + 1;
    }
    for (;;) {
      if (pos_ >= text_.size()) return Fail("unterminated element " + element->name);
      // "</" and "<!--" must be tried before the plain "<", which would match both and start a
      // child element.
      if (Starts("</")) {
        pos_ += 2;
        if (Name() != element->name) return Fail("mismatched end of " + element->name);
        SkipSpace();
        if (!Starts(">")) return Fail("expected '>'");
        ++pos_;
        return element;
      }
      if (Starts("<!--")) {
        const std::size_t end = text_.find("-->", pos_);
        if (end == std::string_view::npos) return Fail("unterminated comment");
        pos_ = end + 3;
      } else if (Starts("<")) {
        auto child = Element();
        // The child has already recorded its message, so the null is just passed up.
        if (!child) return nullptr;
        element->children.push_back(std::move(child));
      } else {
        // With no further '<', substr cuts the oversized length to the rest of the text, the
        // cursor goes to the end, and the next round reports the unterminated element.
        const std::size_t end = text_.find('<', pos_);
        auto chars = Characters(text_.substr(pos_, end - pos_));
        if (!chars) return Fail("bad character data");
        // Pieces are joined across children and comments: "a<b/>c" gives "ac".
        element->text += *chars;
        pos_ = end == std::string_view::npos ? text_.size() : end;
      }
    }
  }

  // Character data with its entity references replaced; nothing on a stray '&' or '>'.
  static std::optional<std::string> Characters(std::string_view raw) {
    static const std::map<std::string_view, char> kEntities = {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '&') {
        out += raw[i];
        continue;
      }
      const std::size_t semi = raw.find(';', i);
      if (semi == std::string_view::npos) return std::nullopt;
      // For "&lt;" at 0 the semicolon is at 3, so the name is the 2 characters from 1. Names
      // outside the table are refused, numeric references included.
      const auto it = kEntities.find(raw.substr(i + 1, semi - i - 1));
      if (it == kEntities.end()) return std::nullopt;
      out += it->second;
      // The loop's increment then steps past the semicolon. Replaced text is not scanned again, so
      // "&amp;lt;" becomes "&lt;" and not "<".
      i = semi;
    }
    return out;
  }

  // Returns an empty string without moving when no name character is next; the callers check for
  // that or compare the result.
  std::string Name() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '-' ||
            text_[pos_] == '_' || text_[pos_] == ':' || text_[pos_] == '.')) {
      ++pos_;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  bool SkipSpace() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
    return pos_ != start;
  }

  void SkipMisc() {
    for (;;) {
      SkipSpace();
      if (!Starts("<!--")) return;
      const std::size_t end = text_.find("-->", pos_);
      pos_ = end == std::string_view::npos ? text_.size() : end + 3;
    }
  }

  // At the end of the text this is false for any nonempty `what`. The cursor must not pass the
  // end, because substr would throw.
  bool Starts(std::string_view what) const { return text_.substr(pos_).starts_with(what); }

  std::unique_ptr<XmlElement> Fail(std::string message) {
    // The first message is kept, so the innermost cause is the one reported.
    if (error_.empty()) error_ = std::move(message);
    return nullptr;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  std::string error_;
};

}  // namespace plovix::testing
