#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Drives the bash completion for pressling as bash would on <Tab>: sources
# bash-completion and our completion file, sets COMP_WORDS and COMP_CWORD for
# a command line and checks what the function offers, in a folder of EPS
# files, other files and folders. Every option the program's --help lists must
# be offered.
#
# Arguments: the completion file, the pressling program.
set -euo pipefail
completion=$(realpath "$1") program=$(realpath "$2")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/figs" "$work/notes"
touch "$work/a.eps" "$work/B.EPS" "$work/readme.txt" "$work/-dash.eps" "$work/notes/todo.txt"
cd "$work"

# shellcheck source=/dev/null
source /usr/share/bash-completion/bash_completion
# shellcheck source=/dev/null
source "$completion"
# Outside a real completion bash refuses compopt; what it sets (no space
# after "--page=", names as file names) only shapes how a terminal inserts
# the words.
# shellcheck disable=SC2317 # called by the completion function
compopt() { :; }

# Prints what a <Tab> at the end of the line offers, one word a line.
offered() {
  local -a COMP_WORDS
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *' ' ]] && COMP_WORDS+=('')
  local COMP_LINE=$1 COMP_POINT=${#1} COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _pressling pressling "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

status=0
# line | every word that must be offered | words that must not be
while IFS='|' read -r line wanted unwanted; do
  got=$(offered "$line")
  for word in $wanted; do
    grep -qxF -- "$word" <<<"$got" || { echo "completion: '$line' does not offer $word (got: ${got//$'\n'/ })" >&2; status=1; }
  done
  for word in $unwanted; do
    if grep -qxF -- "$word" <<<"$got"; then
      echo "completion: '$line' offers $word (got: ${got//$'\n'/ })" >&2
      status=1
    fi
  done
done <<'CASES'
pressling -|--convert --new-window --help --version|a.eps --notify
pressling |a.eps B.EPS figs notes|readme.txt --convert
pressling --new-window a.eps |B.EPS figs|readme.txt
pressling --convert --page |paper figure|a.eps --vector
pressling --convert --page fi|figure|paper
pressling --convert --page=|paper figure|
pressling --convert --resolution |300|a.eps
pressling --convert -o |figs notes|a.eps readme.txt
pressling --convert |a.eps B.EPS figs notes|readme.txt
pressling --convert a.eps |B.EPS figs|readme.txt
pressling --convert notes/|notes/todo.txt|
pressling --convert -- -|-dash.eps|--vector
pressling -- -|-dash.eps|--convert
pressling --convert -|--notify --vector|--new-window
CASES

# What --help lists, the completion offers.
got=$(offered "pressling --" && offered "pressling --convert --")
for option in $("$program" --help | sed -n 's/^ *\(-[a-zA-Z], \)\{0,1\}\(--[a-z-]*\).*/\2/p'); do
  grep -qx -- "$option=\{0,1\}" <<<"$got" || { echo "completion: --help lists $option, the completion does not" >&2; status=1; }
done
[ "$status" = 0 ] && echo "completion: ok"
exit $status
