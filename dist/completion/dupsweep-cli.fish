# fish completion for dupsweep-cli
# SPDX-License-Identifier: GPL-3.0-or-later

set -l commands find delete watch
set -l no_command "not __fish_seen_subcommand_from $commands"
set -l search "__fish_seen_subcommand_from $commands"

complete -c dupsweep-cli -f
complete -c dupsweep-cli -n $no_command -a find -d 'one pass; print the listed duplicates'
complete -c dupsweep-cli -n $no_command -a delete -d 'one pass, then delete every listed duplicate'
complete -c dupsweep-cli -n $no_command -a watch -d 'every N minutes: a pass, then its deletion'
complete -c dupsweep-cli -n $no_command -l version -d 'print the version'
complete -c dupsweep-cli -s h -l help -d 'show the help'

complete -c dupsweep-cli -n $search -s r -l subdirs -d 'include subfolders at any depth'
complete -c dupsweep-cli -n $search -l no-subdirs -d 'search the given folders only'
complete -c dupsweep-cli -n $search -s m -l mask -x -d 'a file mask, used in the order given'
complete -c dupsweep-cli -n $search -l masks-file -r -F -d 'masks from FILE, read like Mask.txt'
complete -c dupsweep-cli -n $search -l folders-file -r -F -d 'folders from FILE, read like dir.txt'
complete -c dupsweep-cli -n $search -l options-file -r -F -d 'subdirs, minutes and action from FILE'
complete -c dupsweep-cli -n $search -s 0 -l null -d 'end each printed path with NUL'
complete -c dupsweep-cli -n $search -l progress -d 'print every progress text on its own line'
complete -c dupsweep-cli -n $search -l across-owners -d 'list against equal files of other owners too'
complete -c dupsweep-cli -n $search -l index -r -F -d 'keep what passes learned of contents in FILE'
complete -c dupsweep-cli -n $search -l no-index -d 'use no content index'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from find' -l json -d 'print one JSON document'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from delete watch' -l action -x -a 'delete trash hardlink reflink' -d 'what becomes of each listed copy'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from watch' -l minutes -x -d 'minutes between passes'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from watch' -l instant -d 'also remove each copy as it arrives'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from watch' -l no-instant -d 'remove copies at the passes only'
complete -c dupsweep-cli -n '__fish_seen_subcommand_from watch' -l settle -x -d 'seconds an arrival must be quiet'
complete -c dupsweep-cli -n $search -a '(__fish_complete_directories (commandline -ct) folder)'
