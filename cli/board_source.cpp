// SPDX-License-Identifier: GPL-3.0-or-later
// A command's board or game, read whole within its bound before it is parsed.
#include "cli/board_source.h"

#include <cstring>
#include <string_view>

#include "core/board_code.h"
#include "core/board_reader.h"
#include "core/printable_text.h"
#include "game/bounded_read.h"
#include "game/parse_error_text.h"

namespace plovix::cli {
namespace {

// Reads "-" from `input_fd`, or the file at `path`; a file that cannot be opened is reported
// as a failed read.
BoundedText ReadBoundedSource(const std::string& path, int input_fd, std::size_t limit) {
  return path == "-" ? ReadBounded(input_fd, limit) : ReadBoundedFile(path, limit);
}

// Why a code was refused, in the command line's words.
std::string CodeRefusalReason(std::string_view text, const DecodedBoard& decoded) {
  std::string why;
  switch (decoded.error) {
    case BoardCodeError::kNone:
    case BoardCodeError::kNoText:
      why = "no code given";
      break;
    case BoardCodeError::kBadCharacter:
      why = "character " + std::to_string(decoded.position + 1) + " is not a letter or a digit";
      break;
    case BoardCodeError::kWrongVersion:
      why =
          "not a code this version reads (codes start with " + std::string(kBoardCodePrefix) + ")";
      break;
    case BoardCodeError::kTruncated:
      why = "too short: " + std::to_string(CharacterCount(text)) + " characters, a code has " +
            std::to_string(kBoardCodeLength) + " (cut short when copied?)";
      break;
    case BoardCodeError::kTooLong:
      why = "too long: " + std::to_string(CharacterCount(text)) + " characters, a code has " +
            std::to_string(kBoardCodeLength);
      break;
    case BoardCodeError::kBadChecksum:
      why = "its check does not match: a character was changed or mistyped";
      break;
  }
  return "board code '" + PrintableText(text) + "': " + why;
}

// A refused --board or --game value that looks like a code.
std::string CodeRefusal(const std::string& text, const DecodedBoard& decoded) {
  return CodeRefusalReason(text, decoded) + " (to read a file of that name, write ./ before it)";
}

// Why a board file or standard input holds no board.
std::string BoardTextFaultText(const BoardTextFault& fault) {
  switch (fault.kind) {
    case BoardTextFaultKind::kText:
      break;
    case BoardTextFaultKind::kCode:
      return "line " + std::to_string(fault.line) + ": " +
             CodeRefusalReason(fault.code_text, fault.code);
    case BoardTextFaultKind::kCodeMismatch:
      return "line " + std::to_string(fault.line) +
             ": the board code names another board than the board text above it";
  }
  return EnglishText(fault.text);
}

LoadedBoard LoadBoard(const std::string& path, int input_fd) {
  const bool from_input = path == "-";
  // Appended, not "'" + ...: GCC 12 warns of an overlap (-Wrestrict) it imagines there.
  const std::string name =
      from_input ? "standard input" : std::string("'").append(PrintableText(path)).append("'");
  const BoundedText read_text = ReadBoundedSource(path, input_fd, kMaxBoardTextBytes);
  if (read_text.error != 0) {
    const std::string what = from_input ? "cannot read the board from " : "cannot read board file ";
    return {std::nullopt, Fail(kExitBadInput, what + name + ": " + std::strerror(read_text.error))};
  }
  if (read_text.too_long) {
    return {std::nullopt, Fail(kExitBadInput, "board " + name + ": more than " +
                                                  std::to_string(kMaxBoardTextBytes) +
                                                  " bytes (a board text is 16 lines of 16 codes)")};
  }
  BoardTextRead read = ReadBoardText(read_text.text);
  if (!read.board) {
    return {std::nullopt,
            Fail(kExitBadInput, "board " + name + ": " + BoardTextFaultText(read.fault))};
  }
  return {read.board, {}};
}

// Read as a board file is (a file, or "-" for `input_fd`), but never more than a game file may
// hold plus one byte; then parsed whole, as a game file or else as a board (ParseGameOrBoard).
// Every fault is bad input, named with its line.
LoadedGame LoadGame(const std::string& path, int input_fd) {
  const bool from_input = path == "-";
  const std::string name =
      from_input ? "game file from standard input" : "game file '" + PrintableText(path) + "'";
  const auto fail = [&](const std::string& message) -> LoadedGame {
    return {std::nullopt, Fail(kExitBadInput, name + ": " + message)};
  };
  const BoundedText read_text = ReadBoundedSource(path, input_fd, kMaxGameFileBytes);
  if (read_text.error != 0) return fail(std::strerror(read_text.error));
  // A text cut past the limit is the parser's to refuse, after whatever says it is not text.
  ParseError error;
  std::optional<GameFile> file = ParseGameOrBoard(read_text.text, &error);
  if (!file) return fail(EnglishText(error));
  return {std::move(file), {}};
}

// A --board or --game value that looks like a code (core/board_code.h LooksLikeBoardCode) is
// a code, whether or not a file of that name exists: the same command means the same board in
// every folder, and "./NAME" always reaches the file.
std::optional<LoadedBoard> BoardOfCode(const std::string& text) {
  if (!LooksLikeBoardCode(text)) return std::nullopt;
  // One line of letters and digits that starts as a code: the reader reads it as a code.
  const BoardTextRead read = ReadBoardText(text);
  if (!read.board)
    return LoadedBoard{std::nullopt, Fail(kExitBadInput, CodeRefusal(text, read.fault.code))};
  return LoadedBoard{read.board, {}};
}

}  // namespace

LoadedBoard LoadBoardSource(const std::string& path, int input_fd) {
  if (auto coded = BoardOfCode(path)) return std::move(*coded);
  return LoadBoard(path, input_fd);
}

LoadedGame LoadGameSource(const std::string& path, int input_fd) {
  if (auto coded = BoardOfCode(path)) {
    if (!coded->board) return {std::nullopt, coded->failure};
    return {GameFile{GameStart{"", *coded->board}, {}}, {}};
  }
  return LoadGame(path, input_fd);
}

}  // namespace plovix::cli
