// SPDX-License-Identifier: GPL-3.0-or-later
// The game-file parser never crashes, accepts only valid games with a message for every
// refusal that shows no raw control byte, and accepts exactly the text that it would write
// for what it read, up to the line ends and byte-order mark that board texts may have.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game_file.h"
#include "game/parse_error_text.h"

namespace {

// Replaying runs the literal rules, a few milliseconds a click: only short games are opened.
constexpr std::size_t kMaxClicksOpened = 16;

// The text the parser reads: no byte-order mark, "\r\n" read as "\n", a last line end added.
std::string Canonical(std::string_view text) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  std::string ended(text);
  if (!ended.empty() && !ended.ends_with('\n')) ended.push_back('\n');
  std::string out;
  for (std::size_t i = 0; i < ended.size(); ++i) {
    if (ended[i] == '\r' && i + 1 < ended.size() && ended[i + 1] == '\n') continue;
    out.push_back(ended[i]);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  plovix::ParseError error;
  const auto file = plovix::ParseGameFile(text, &error);
  if (!file) {
    const std::string message = plovix::EnglishText(error);
    if (message.empty()) std::abort();
    for (char c : message) {
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    }
    return 0;
  }
  // The format is strict, so what parses is its own canonical text.
  if (plovix::GameFileText(*file) != Canonical(text)) std::abort();
  if (!plovix::ValidGameFile(*file, nullptr)) std::abort();
  if (file->clicks.size() <= kMaxClicksOpened) {
    plovix::Game game;
    if (!plovix::OpenGame(game, *file, nullptr)) std::abort();
    if (game.clicks().size() != file->clicks.size()) std::abort();
  }
  return 0;
}
