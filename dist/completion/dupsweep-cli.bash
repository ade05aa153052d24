# bash completion for dupsweep-cli                       -*- shell-script -*-
# SPDX-License-Identifier: GPL-3.0-or-later

_dupsweep_cli() {
    local cur prev words cword split
    # -s: "--folders-file=PATH" completes PATH as "--folders-file PATH" would.
    _init_completion -s || return

    # Before the command only --help and --version may come, so the first
    # word that is no option is the command.
    local i command=
    for ((i = 1; i < cword; i++)); do
        case ${words[i]} in
            find | delete | watch)
                command=${words[i]}
                break
                ;;
        esac
    done

    case $prev in
        --masks-file | --folders-file | --options-file | --index)
            _filedir
            return
            ;;
        -m | --mask | --minutes | --settle)
            # A mask or a number: nothing to offer.
            return
            ;;
        --action)
            COMPREPLY=($(compgen -W 'delete trash hardlink reflink' -- "$cur"))
            return
            ;;
    esac
    # Any other option takes no value.
    $split && return

    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W '-h --help --version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W 'find delete watch' -- "$cur"))
        fi
        return
    fi

    if [[ $cur == -* ]]; then
        local options='-r --subdirs --no-subdirs -m --mask --masks-file
            --folders-file --options-file -0 --null --progress --across-owners
            --index --no-index -h --help'
        case $command in
            find) options+=' --json' ;;
            delete) options+=' --action' ;;
            watch) options+=' --minutes --action --instant --no-instant --settle' ;;
        esac
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    # FOLDER arguments.
    _filedir -d
} &&
    complete -F _dupsweep_cli dupsweep-cli

# ex: filetype=sh
