// SPDX-License-Identifier: GPL-3.0-or-later
// plovix-cli-docs: writes the parts of the bash completion and of the manual page that come
// from the command line's tables, so that neither can name an option the parser does not
// know, or miss one. Run by the build (data/CMakeLists.txt), never installed.
//
//   plovix-cli-docs completion TEMPLATE OUTPUT
//   plovix-cli-docs man TEMPLATE OUTPUT
//
// OUTPUT is TEMPLATE with its marker lines replaced: "# plovix-cli-docs: tables" in the
// completion; in the manual page ".\" plovix-cli-docs: options" (the OPTIONS section) and,
// once for each command, ".\" plovix-cli-docs: options of NAME" (the options it takes, in
// its entry under COMMANDS). A marker missing or given twice is an error, so that no
// command goes undescribed.
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "cli/options.h"

namespace plovix::cli {
namespace {

std::string_view ValueWord(ValueKind kind) {
  switch (kind) {
    case ValueKind::kNone:
      return "none";
    case ValueKind::kFile:
      return "file";
    case ValueKind::kFileOrStdin:
      return "file-or-stdin";
    case ValueKind::kFileList:
      return "file-list";
    case ValueKind::kChoice:
      return "choice";
    case ValueKind::kText:
      break;
  }
  return "text";
}

// An option as the completion offers it: "--board=" for one that takes a value.
std::string Offered(const OptionRow& row) {
  std::string word(row.name);
  if (row.value != ValueKind::kNone) word.append("=");
  return word;
}

// The options a command takes; with without_json, all but --json (for an action whose output
// is never JSON).
std::string OptionsOf(std::optional<CommandKind> command, bool without_json = false) {
  std::string words;
  for (const OptionRow& row : OptionTable()) {
    if (command && (row.commands & Only(*command)) == 0) continue;
    if (without_json && row.name == "--json") continue;
    if (!words.empty()) words.append(" ");
    words.append(Offered(row));
  }
  return words;
}

// Shell functions and variables the completion script reads; every name is a fixed word of
// the tables (lower-case letters and '-'), so none needs quoting.
std::string CompletionTables() {
  std::string out =
      "# Written by plovix-cli-docs from the command line's tables (cli/options.cpp).\n";
  std::string commands;
  std::string sequence_first;
  for (const CommandRow& row : CommandTable()) {
    commands.append(commands.empty() ? "" : " ").append(row.name);
    if (row.operands == Operands::kSequence) sequence_first.append(" ").append(row.name);
  }
  out.append("_plovix_cli_commands=\"").append(commands).append("\"\n");
  out.append("# The commands whose first operand is a start sequence, blank on either side.\n");
  out.append("_plovix_cli_sequence_first=\"").append(sequence_first).append(" \"\n");

  out.append(
      "# _plovix_cli_options COMMAND [ACTION]: the options it takes (with no command: all);\n"
      "# after an action that prints no JSON, no --json.\n");
  out.append("_plovix_cli_options() {\n  case $1 in\n");
  for (const CommandRow& row : CommandTable()) {
    std::string plain;  // the actions that refuse --json
    for (const SubcommandRow& sub : row.subcommands) {
      if (!sub.json) plain.append(plain.empty() ? "" : " | ").append(sub.name);
    }
    out.append("    ").append(row.name).append(") ");
    if (!plain.empty()) {
      out.append("case $2 in ").append(plain).append(") echo \"");
      out.append(OptionsOf(row.kind, true)).append("\" ;; *) ");
    }
    out.append("echo \"").append(OptionsOf(row.kind)).append("\" ;;");
    if (!plain.empty()) out.append(" esac ;;");
    out.append("\n");
  }
  out.append("    *) echo \"").append(OptionsOf(std::nullopt)).append("\" ;;\n  esac\n}\n");

  out.append(
      "# _plovix_cli_value OPTION: how its value completes: none (a flag), file, file-or-stdin,\n"
      "# text (nothing completes) or choice and its words; unknown for an unknown option.\n");
  out.append("_plovix_cli_value() {\n  case $1 in\n");
  for (const OptionRow& row : OptionTable()) {
    out.append("    ").append(row.name).append(") echo ").append(ValueWord(row.value));
    if (row.value == ValueKind::kChoice) {
      std::string words(row.value_name);
      for (char& ch : words) {
        if (ch == '|') ch = ' ';
      }
      out.append(" ").append(words);
    }
    out.append(" ;;\n");
  }
  out.append("    *) echo unknown ;;\n  esac\n}\n");

  out.append(
      "# _plovix_cli_first_operands COMMAND: the words its first operand completes to (its\n"
      "# subcommands, or help's commands); nothing for a command without them.\n");
  out.append("_plovix_cli_first_operands() {\n  case $1 in\n");
  for (const CommandRow& row : CommandTable()) {
    std::string words;
    for (const SubcommandRow& sub : row.subcommands) {
      words.append(words.empty() ? "" : " ").append(sub.name);
    }
    if (row.operands == Operands::kCommandName) {
      for (const CommandRow& named : CommandTable()) {
        words.append(words.empty() ? "" : " ").append(named.name);
      }
    }
    if (!words.empty()) out.append("    ").append(row.name).append(") echo \"" + words + "\" ;;\n");
  }
  out.append("  esac\n}\n");
  out.append(
      "# _plovix_cli_second_operand COMMAND SUBCOMMAND: how the operand after the subcommand\n"
      "# completes, as _plovix_cli_value says it; none when it takes none.\n");
  out.append("_plovix_cli_second_operand() {\n  case \"$1 $2\" in\n");
  for (const CommandRow& row : CommandTable()) {
    for (const SubcommandRow& sub : row.subcommands) {
      if (sub.operand == ValueKind::kNone) continue;
      out.append("    \"").append(row.name).append(" ").append(sub.name).append("\") echo ");
      out.append(ValueWord(sub.operand)).append(" ;;\n");
    }
  }
  out.append("    *) echo none ;;\n  esac\n}\n");
  return out;
}

// Text as a manual page's source holds it: '\' and '-' escaped, and no line that groff
// would read as a request.
std::string Roff(std::string_view text) {
  std::string out;
  bool line_start = true;
  for (const char ch : text) {
    if (line_start && (ch == '.' || ch == '\'')) out.append("\\&");
    if (ch == '\\') {
      out.append("\\e");
    } else if (ch == '-') {
      out.append("\\-");
    } else {
      out.push_back(ch);
    }
    line_start = ch == '\n';
  }
  return out;
}

// The OPTIONS section's entries: the name in bold, the value's name in italics, then the
// help lines, which groff fills into one paragraph.
std::string ManOptions() {
  std::string out;
  for (const OptionRow& row : OptionTable()) {
    std::string name;
    if (!row.short_name.empty()) name.append(row.short_name).append(", ");
    name.append(row.name);
    out.append(".TP\n");
    if (row.value == ValueKind::kNone) {
      out.append(".B \"").append(Roff(name)).append("\"\n");
    } else {
      out.append(".BI \"").append(Roff(name)).append("=\" \"");
      out.append(Roff(row.value_name)).append("\"\n");
    }
    out.append(Roff(row.help)).append("\n");
    if (const std::string commands = CommandsSentence(row); !commands.empty()) {
      out.append(Roff(commands)).append("\n");
    }
  }
  return out;
}

// A command's entry under COMMANDS ends with the options it takes, as its --help lists them.
std::string ManCommandOptions(const CommandRow& command) {
  std::string out = ".br\nOptions of \\fB" + Roff(command.name) + "\\fP:";
  std::string_view separator = " ";
  for (const OptionRow& row : OptionTable()) {
    if ((row.commands & Only(command.kind)) == 0) continue;
    out.append(separator).append("\\fB").append(Roff(row.name)).append("\\fP");
    separator = ", ";
  }
  return out + ".\n";
}

// Writes TEMPLATE with each marker line (a key of `generated`) replaced by its text; every
// marker must stand there exactly once.
int Write(const char* template_path, const char* output_path,
          const std::map<std::string, std::string>& generated) {
  std::ifstream in(template_path);
  if (!in) {
    std::cerr << "plovix-cli-docs: cannot read " << template_path << "\n";
    return 1;
  }
  std::ostringstream out;
  std::map<std::string, int> replaced;
  for (std::string line; std::getline(in, line);) {
    if (const auto it = generated.find(line); it != generated.end()) {
      out << it->second;
      ++replaced[line];
    } else {
      out << line << "\n";
    }
  }
  for (const auto& [marker, text] : generated) {
    if (replaced[marker] == 1) continue;
    std::cerr << "plovix-cli-docs: " << template_path << " has " << replaced[marker] << " lines \""
              << marker << "\", one expected\n";
    return 1;
  }
  std::ofstream file(output_path, std::ios::binary | std::ios::trunc);
  file << out.str();
  file.close();
  if (!file) {
    std::cerr << "plovix-cli-docs: cannot write " << output_path << "\n";
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace plovix::cli

int main(int argc, char** argv) {
  using namespace plovix::cli;
  const std::string_view what = argc == 4 ? argv[1] : "";
  if (what == "completion") {
    return Write(argv[2], argv[3], {{"# plovix-cli-docs: tables", CompletionTables()}});
  }
  if (what == "man") {
    std::map<std::string, std::string> markers{{".\\\" plovix-cli-docs: options", ManOptions()}};
    for (const CommandRow& row : CommandTable()) {
      markers.emplace(".\\\" plovix-cli-docs: options of " + std::string(row.name),
                      ManCommandOptions(row));
    }
    return Write(argv[2], argv[3], markers);
  }
  std::cerr << "usage: plovix-cli-docs completion|man TEMPLATE OUTPUT\n";
  return 2;
}
