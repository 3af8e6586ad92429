# bash completion for koltra2: its commands, each command's options, the
# values of --board, --format and servo, and files where a command reads or
# writes one. Installed as share/bash-completion/completions/koltra2, which
# bash-completion loads the first time koltra2 is completed; elsewhere,
# source it from ~/.bashrc. It needs nothing of bash-completion itself.
#
# The words follow `koltra2 --help` and `koltra2 COMMAND --help`; the tests
# check that every command and option the help names is offered here.

_koltra2_board_commands="load play stop cancel status wait get set servo info"
_koltra2_tool_commands="compile check dump show graph plot"
_koltra2_board_options="--board --zqlib --progress --trace --fail-open --fail-write
    --reply-after --no-reply --motion-ms --board-dump --json --strict --quiet --help"
_koltra2_compile_options="--output -o --listing --raw --json --help"
_koltra2_check_options="--json --help"
_koltra2_dump_options="--format --raw --json --help"
_koltra2_show_options="--output -o --json --help"
_koltra2_graph_options="--output -o --json --help"
_koltra2_plot_options="--csv --output -o --json --help"

# Files and folders beginning with $1, folders to go on with.
_koltra2_files() {
    compopt -o filenames 2>/dev/null
    local IFS=$'\n'
    COMPREPLY=($(compgen -f -- "$1"))
}

_koltra2_words() {
    local IFS=$' \t\n'
    COMPREPLY=($(compgen -W "$1" -- "$2"))
}

_koltra2() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=""
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
    # The option whose value is being completed, if any: the word before, or
    # the one before "=" ("--board=s" is three words where '=' breaks words,
    # as by default, and one where it does not).
    local option=$prev prefix=""
    if [[ $cur == "=" ]]; then
        cur=""
    elif [[ $prev == "=" ]] && ((COMP_CWORD >= 2)); then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    elif [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        prefix=$option=
        cur=${cur#*=}
    fi

    # The command the line runs: the first word that names one.
    local command="" i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
            compile | check | dump | show | graph | plot | help)
                command=${COMP_WORDS[i]}
                break
                ;;
        esac
    done

    case $option in
        --board)
            _koltra2_words "sim real" "$cur"
            ;;
        --zqlib | --output | -o)
            _koltra2_files "$cur"
            ;;
        --format)
            _koltra2_words "POSEDEF_V1R4 POSEDEF_WORD_N" "$cur"
            ;;
        --fail-open | --fail-write | --reply-after | --motion-ms | --board-dump)
            # Numbers; --fail-open's is optional, and a command may follow.
            COMPREPLY=()
            [[ $option == --fail-open && -z $prefix ]] && _koltra2_words "$_koltra2_board_commands" "$cur"
            ;;
        *)
            option=""
            ;;
    esac
    if [[ -n $option ]]; then
        if [[ -n $prefix ]]; then
            COMPREPLY=("${COMPREPLY[@]/#/$prefix}")
        fi
        return
    fi

    case $command in
        compile | check | dump | show | graph | plot)
            if [[ $cur == -* ]]; then
                local options=_koltra2_${command}_options
                _koltra2_words "${!options}" "$cur"
            else
                _koltra2_files "$cur"
            fi
            return
            ;;
        help)
            _koltra2_words "$_koltra2_board_commands $_koltra2_tool_commands" "$cur"
            return
            ;;
    esac

    # Board commands and their options, anywhere on the line.
    case $prev in
        load)
            _koltra2_files "$cur"
            return
            ;;
        servo)
            _koltra2_words "on off" "$cur"
            return
            ;;
    esac
    if [[ $cur == -* ]]; then
        _koltra2_words "$_koltra2_board_options" "$cur"
    elif ((COMP_CWORD == 1)); then
        _koltra2_words "$_koltra2_board_commands $_koltra2_tool_commands help --version" "$cur"
    else
        _koltra2_words "$_koltra2_board_commands" "$cur"
    fi
}

complete -F _koltra2 koltra2
