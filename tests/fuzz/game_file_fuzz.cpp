// The game-file parser never crashes, accepts only valid games with a message for every
// refusal, and accepts exactly the text that it would write for what it read.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/game_file.h"

namespace {

// Replaying runs the literal rules, a few milliseconds a click: only short games are opened.
constexpr std::size_t kMaxClicksOpened = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto file = plovix::ParseGameFile(text, &error);
  if (!file) {
    if (error.empty()) std::abort();
    return 0;
  }
  // The format is strict, so what parses is its own canonical text.
  if (plovix::GameFileText(*file) != text) std::abort();
  if (!plovix::ValidGameFile(*file, nullptr)) std::abort();
  if (file->clicks.size() <= kMaxClicksOpened) {
    plovix::Game game;
    if (!plovix::OpenGame(game, *file, nullptr)) std::abort();
    if (game.clicks().size() != file->clicks.size()) std::abort();
  }
  return 0;
}
