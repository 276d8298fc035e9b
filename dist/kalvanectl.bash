# bash completion for kalvanectl: verbs, options, properties, and the names
# of the Commands of the running kalvane.

# The Command names, one a line: from the application's Status, or, where
# kalvane has no Status, by asking each Command for its name.
_kalvanectl_command_names() {
    local status
    if status=$(kalvanectl -t 2 get Status 2>/dev/null); then
        printf '%s\n' "$status" | sed -n 's/^ *"name" (B_STRING_TYPE) : "\(.*\)"$/\1/p'
        return
    fi
    local count index
    count=$(kalvanectl -t 2 -o count Command 2>/dev/null) || return
    for ((index = 0; index < count; index++)); do
        kalvanectl -t 2 -o get Name of Command "$index" 2>/dev/null
    done
}

_kalvanectl_complete_names() {
    local IFS=$'\n' name
    COMPREPLY=()
    for name in $(_kalvanectl_command_names); do
        [[ $name == "$1"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
    done
}

_kalvanectl() {
    local cur prev verb i
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD-1]}
    local options="-s -o -j --json -e -t --help --version"
    local verbs="list show calendar run stop log history get set do count create delete getsuites quit save dump"
    local properties="Command Field Trigger Log Run Edit Name Template CommandLine Value Serial Disable
        Subsidiary LogFileEnable Paths Children Duplicate Status History Output Model UserData
        UserTempDir Changes NextStarts"

    # The verb is the first word that is not an option (nor -t's number).
    verb=""
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            -t) ((i++)) ;;
            -*) ;;
            *) verb=${COMP_WORDS[i]}; break ;;
        esac
    done

    if [[ -z $verb ]]; then
        [[ $prev == -t ]] && return
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W "$options" -- "$cur"))
        else
            COMPREPLY=($(compgen -W "$verbs" -- "$cur"))
        fi
        return
    fi

    case $verb in
        show|run|history)
            ((COMP_CWORD == i + 1)) && _kalvanectl_complete_names "$cur"
            ;;
        stop)
            if ((COMP_CWORD == i + 1)); then _kalvanectl_complete_names "$cur"
            elif [[ $prev != --kill-after ]]; then COMPREPLY=($(compgen -W "--kill-after" -- "$cur")); fi
            ;;
        log)
            if ((COMP_CWORD == i + 1)); then _kalvanectl_complete_names "$cur"
            elif [[ $prev != -n ]]; then COMPREPLY=($(compgen -W "-f -n" -- "$cur")); fi
            ;;
        calendar)
            ((COMP_CWORD > i + 1)) && [[ $prev != -n ]] && COMPREPLY=($(compgen -W "-n" -- "$cur"))
            ;;
        dump)
            COMPREPLY=($(compgen -f -- "$cur"))
            ;;
        list|quit|save|getsuites)
            [[ $verb == getsuites ]] && COMPREPLY=($(compgen -W "of" -- "$cur"))
            ;;
        *)
            case $prev in
                Command) _kalvanectl_complete_names "$cur" ;;
                of|the|"$verb") COMPREPLY=($(compgen -W "$properties" -- "$cur")) ;;
                to|with|and) ;;
                *) COMPREPLY=($(compgen -W "of to with and" -- "$cur")) ;;
            esac
            ;;
    esac
}

complete -F _kalvanectl kalvanectl
