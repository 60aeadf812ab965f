// Every command builds its whole output before anything is printed, so a failure found late
// (an unreadable board, a refused sequence) still leaves standard output empty.
#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>

#include "core/board.h"
#include "search/headless_game.h"
#include "search/solve.h"

namespace plovix::cli {
namespace {

constexpr std::string_view kRefusedText = "Combinaison invalide car elle provoque des clusters";

RunOutput Fail(int code, std::string message) {
  return RunOutput{code, "", std::move(message) + "\n"};
}

// The board named by --board, or the failure to report.
struct LoadedBoard {
  std::optional<Board> board;
  RunOutput failure;
};

LoadedBoard LoadBoard(const std::string& path, std::istream& input) {
  std::string text;
  const std::string name = path == "-" ? "standard input" : "'" + path + "'";
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>());
    if (input.bad())
      return {std::nullopt, Fail(kExitBadInput, "cannot read the board from " + name)};
  } else {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
      return {std::nullopt,
              Fail(kExitBadInput, "cannot read board file " + name + ": " + std::strerror(errno))};
    }
    // A read error (a directory opens fine on Linux) is thrown from inside the stream buffer,
    // past the stream's own state: report it like a file that cannot be opened.
    try {
      text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    } catch (const std::ios_base::failure&) {
      return {std::nullopt,
              Fail(kExitBadInput, "cannot read board file " + name + ": " + std::strerror(errno))};
    }
    if (file.bad()) return {std::nullopt, Fail(kExitBadInput, "cannot read board file " + name)};
  }
  std::string error;
  std::optional<Board> board = BoardFromText(text, &error);
  if (!board) return {std::nullopt, Fail(kExitBadInput, "board " + name + ": " + error)};
  return {board, {}};
}

// The start layout with an accepted sequence, or the refusal.
LoadedBoard StartBoard(const std::string& sequence) {
  if (!StartSequenceAccepted(sequence)) {
    return {std::nullopt, Fail(kExitRefusedSequence, std::string(kRefusedText))};
  }
  return {TemplateWithSequence(sequence), {}};
}

std::string JsonString(std::string_view text) {
  // Our texts hold only board codes, digits, letters and punctuation; escape the two that
  // JSON reserves anyway.
  std::string out = "\"";
  for (char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  return out + "\"";
}

std::string JsonStrings(const std::vector<std::string>& items) {
  std::string out = "[";
  for (std::size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
  return out + "]";
}

std::vector<std::string> BoardLines(const Board& board) {
  std::vector<std::string> lines;
  for (int row = 0; row < kBoardSize; ++row) {
    lines.emplace_back(board.cells.begin() + row * kBoardSize,
                       board.cells.begin() + (row + 1) * kBoardSize);
  }
  return lines;
}

std::string EndName(SolveEnd end) {
  switch (end) {
    case SolveEnd::kBoardEmpty:
      return "board_empty";
    case SolveEnd::kNoCandidate:
      return "no_candidate";
    case SolveEnd::kNoBlockAtStep:
      return "no_block_at_step";
  }
  return "";
}

RunOutput Sequences() {
  RunOutput output;
  for (int code = 0; code < 256; ++code) {
    std::string sequence;
    for (int shift = 6; shift >= 0; shift -= 2) {
      sequence += static_cast<char>('a' + ((code >> shift) & 3));
    }
    if (StartSequenceAccepted(sequence)) output.out += sequence + "\n";
  }
  return output;
}

RunOutput Solve(const Command& command, const Board& start) {
  const SearchLimits limits = LimitsFor(command.options);
  HeadlessGame game(start, limits);
  const SolveEnd end = RunSolve(game);
  const std::int32_t left = CountBlocks(game.board());
  std::ostringstream out;
  if (command.options.json) {
    out << "{\"moves\": " << JsonStrings(game.move_log()) << ", \"total_hits\": " << game.TotalHits
        << ", \"blocks_left\": " << left << ", \"end\": " << JsonString(EndName(end)) << "}\n";
  } else {
    for (const std::string& line : game.move_log()) out << line << "\n";
    out << "Total Hits: " << game.TotalHits << "\nBlocs left: " << left << "\n";
  }
  return {kExitOk, out.str(), ""};
}

RunOutput Suggest(const Command& command, const Board& board) {
  const SearchLimits limits = LimitsFor(command.options);
  HeadlessGame game(board, limits);
  const SuggestionResult result = game.Suggest();
  std::ostringstream out;
  if (command.options.json) {
    out << "{\"depth\": " << result.depth << ", \"lines\": " << result.lines
        << ", \"blocks_left\": " << result.best << ", \"plan\": [";
    for (std::size_t i = 0; i < game.MovePlan.size(); ++i) {
      const PlanStep& step = game.MovePlan[i];
      out << (i ? ", " : "") << "{\"col\": " << step.Col << ", \"row\": " << step.Row
          << ", \"score\": " << step.Score << "}";
    }
    out << "]}\n";
  } else {
    out << "Depth: " << result.depth << "\nLines: " << result.lines
        << "\nBlocs left: " << result.best << "\n";
    for (std::size_t i = 0; i < game.MovePlan.size(); ++i) {
      const PlanStep& step = game.MovePlan[i];
      out << "Step " << i << ": " << step.Col << " " << step.Row << " " << step.Score << "\n";
    }
  }
  return {kExitOk, out.str(), ""};
}

RunOutput Play(const Command& command, const Board& start) {
  const SearchLimits limits = LimitsFor(command.options);
  HeadlessGame game(start, limits);
  for (const Move& move : command.moves) game.PlayMove(move.col, move.row);
  const Board& board = game.board();
  std::ostringstream out;
  if (command.options.json) {
    out << "{\"board\": " << JsonStrings(BoardLines(board))
        << ", \"penalty\": " << GridPenalty(board) << ", \"blocks_left\": " << CountBlocks(board)
        << ", \"total_hits\": " << game.TotalHits << ", \"log\": " << JsonStrings(game.move_log())
        << "}\n";
  } else {
    out << BoardToText(board) << "Show Grid Penalty: " << GridPenalty(board)
        << "\nBlocs left: " << CountBlocks(board) << "\nTotal Hits: " << game.TotalHits << "\n";
  }
  return {kExitOk, out.str(), ""};
}

}  // namespace

RunOutput RunCommand(const Command& command, std::istream& input) {
  if (command.kind == CommandKind::kHelp) return {kExitOk, UsageText(), ""};
  if (command.kind == CommandKind::kSequences) return Sequences();

  LoadedBoard loaded =
      command.board_path ? LoadBoard(*command.board_path, input) : StartBoard(command.sequence);
  if (!loaded.board) return loaded.failure;
  switch (command.kind) {
    case CommandKind::kSolve:
      return Solve(command, *loaded.board);
    case CommandKind::kSuggest:
      return Suggest(command, *loaded.board);
    case CommandKind::kPlay:
      return Play(command, *loaded.board);
    case CommandKind::kHelp:
    case CommandKind::kSequences:
      break;
  }
  return {kExitOk, "", ""};
}

RunOutput RunCli(std::span<const std::string> args, std::istream& input) {
  const ParseResult parsed = ParseCommandLine(args);
  if (!parsed.command) return Fail(kExitBadInput, "plovix-cli: " + parsed.error);
  RunOutput output = RunCommand(*parsed.command, input);
  if (output.exit_code == kExitBadInput) output.err = "plovix-cli: " + output.err;
  return output;
}

}  // namespace plovix::cli
