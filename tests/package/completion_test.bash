# SPDX-License-Identifier: GPL-3.0-or-later
# Completes command lines with the plovix-cli completion as bash would and compares the
# offered words. Arguments: bash-completion's library, the completion script. Runs in a folder
# holding board.txt alone, with plovix-cli on PATH.
source "$1"
source "$2"
# Only readline's own completion can change how a reply is inserted.
compopt() { :; }

failures=0
# check LINE EXPECTED: completes LINE at its end; EXPECTED is the sorted, space-separated reply.
check() {
  local line=$1 expected=$2
  COMP_LINE=$line
  COMP_POINT=${#line}
  # Split as readline does: on blanks, and '=' as a word of its own.
  local spaced=${line//=/ = }
  read -r -a COMP_WORDS <<<"$spaced"
  [[ $line == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _plovix_cli plovix-cli "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd ' ' -)
  if [[ $got != "$expected" ]]; then
    echo "'$line': offered '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

starting_dc=$(plovix-cli sequences | grep '^dc' | paste -sd ' ' -)
[[ -n $starting_dc ]] || { echo "plovix-cli sequences gave no sequence starting dc"; exit 1; }

check "plovix-cli " "analyse code help play random records render sequences solve suggest sweep"
check "plovix-cli s" "sequences solve suggest sweep"
check "plovix-cli --" "--board-only --board= --boards= --colours= --depth-triggers= --format= --game= --help --json --line-triggers= --line= --no-records --no-regions --output= --progress --random= --records= --save= --seed= --sequences --shard= --strategy= --threads= --time-limit= --version --width="
check "plovix-cli --th" "--threads="
check "plovix-cli --json " "analyse code help play random records render sequences solve suggest sweep"
check "plovix-cli --threads 2 s" "sequences solve suggest sweep"
check "plovix-cli sequences --" "--help --json"
check "plovix-cli play dcba --" "--board-only --board= --game= --help --json"
check "plovix-cli play --g" "--game="
check "plovix-cli play --game=" "- board.txt"
check "plovix-cli play --game=bo" "board.txt"
check "plovix-cli solve dcba --sa" "--save="
check "plovix-cli analyse --p" "--progress"
check "plovix-cli sweep --s" "--seed= --sequences --shard="
check "plovix-cli records --" "--help --json --records="
check "plovix-cli solve dcba --save=" "board.txt"
check "plovix-cli solve --st" "--strategy="
check "plovix-cli solve --t" "--threads= --time-limit="
check "plovix-cli suggest --s" ""
check "plovix-cli suggest --" "--board= --depth-triggers= --help --json --line-triggers= --threads="
check "plovix-cli solve dcba --strategy=" "beam lookahead"
check "plovix-cli random --" "--colours= --help --json --no-regions --seed="
check "plovix-cli random --colours=" "2 3 4"
check "plovix-cli render --" "--board= --format= --game= --help --line= --output="
check "plovix-cli render --format=" "png svg"
check "plovix-cli render --output=" "- board.txt"
check "plovix-cli solve dcba --strategy=b" "beam"
check "plovix-cli suggest --board=" "- board.txt"
check "plovix-cli suggest --board=bo" "board.txt"
check "plovix-cli solve --threads=" ""
check "plovix-cli play dc" "$starting_dc"
check "plovix-cli solve --json dc" "$starting_dc"
check "plovix-cli play dcba " ""
# The value in the next word: completed as after '=', and never taken for an operand.
check "plovix-cli solve --strategy " "beam lookahead"
check "plovix-cli solve dcba --strategy b" "beam"
check "plovix-cli solve --board bo" "board.txt"
check "plovix-cli suggest --board " "- board.txt"
check "plovix-cli play --game " "- board.txt"
check "plovix-cli solve dcba --save " "board.txt"
check "plovix-cli solve --threads " ""
check "plovix-cli --strategy beam solve dc" "$starting_dc"
check "plovix-cli solve --threads 2 dc" "$starting_dc"
check "plovix-cli solve --json=" ""
check "plovix-cli play --board-only dc" "$starting_dc"
# records' subcommands, and import's file; help's commands.
check "plovix-cli records " "check export import list"
check "plovix-cli --json records e" "export"
check "plovix-cli records import " "- board.txt"
check "plovix-cli records import bo" "board.txt"
check "plovix-cli records --records=x import " "- board.txt"
check "plovix-cli records check " ""
check "plovix-cli records import board.txt " ""
# --json only after the actions whose output it is.
check "plovix-cli records export --" "--help --json --records="
check "plovix-cli records list --j" "--json"
check "plovix-cli records check --" "--help --records="
check "plovix-cli records import board.txt --" "--help --records="
check "plovix-cli help sw" "sweep"
check "plovix-cli help sweep " ""
# --boards: the file name after the last comma.
check "plovix-cli sweep --boards=" "board.txt"
check "plovix-cli sweep --boards=P1x,bo" "P1x,board.txt"
check "plovix-cli sweep --boards bo" "board.txt"
check "plovix-cli sweep --boards " "board.txt"

# Each command's options are the ones its own --help lists: "--name" for a flag, "--name="
# for an option that takes a value.
for command in $_plovix_cli_commands; do
  listed=$(plovix-cli "$command" --help |
    sed -n '/^Options:$/,/^$/s/^  \(-., \)\?\(--[a-z-]*=\?\).*/\2/p' | sort | paste -sd ' ' -)
  if [[ -z $listed ]]; then
    echo "plovix-cli $command --help lists no option"
    failures=$((failures + 1))
  fi
  check "plovix-cli $command --" "$listed"
done
exit $((failures > 0))
