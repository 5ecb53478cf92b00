# SPDX-License-Identifier: GPL-3.0-or-later
# bash completion for pressling
#
# Offers the options, the values of --page and --resolution, folders after
# --output, and as paths the *.eps files (in any letter case) and folders,
# or every file where a folder holds no *.eps file.

_pressling_paths()
{
    _filedir eps
    # A file is converted whatever its name: offer the rest when no *.eps
    # name (or folder) matches.
    ((${#COMPREPLY[@]})) || _filedir
}

_pressling()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --page)
            mapfile -t COMPREPLY < <(compgen -W 'paper figure' -- "$cur")
            return
            ;;
        --resolution)
            mapfile -t COMPREPLY < <(compgen -W '72 150 300 600 1200' -- "$cur")
            return
            ;;
        -o | --output)
            _filedir -d
            return
            ;;
        -j | --jobs | -h | --help | --version)
            return
            ;;
    esac
    $split && return

    local i convert=''
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            --)
                _pressling_paths
                return
                ;;
            --convert) convert=1 ;;
        esac
    done

    if [[ -z $convert && $cur == -* ]]; then
        # Without --convert the window opens, with the paths in its list.
        mapfile -t COMPREPLY < <(compgen -W '--convert --new-window --help --version
            --' -- "$cur")
    elif [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--output= --page= --lossless
            --resolution= --jobs= --vector --notify --' -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
    else
        _pressling_paths
    fi
} &&
    complete -F _pressling pressling
