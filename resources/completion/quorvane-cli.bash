# Bash completion for corlette-cli and larkspan-cli: the subcommands and options each program's --help lists,
# the values of a few options (corlette-cli's -p/--port from its own port list, --device, --lang) and files
# for the others. Installed once under each program's name; either name defines both.

# The word under the cursor (_qv_cur) and the words before it (_qv_words), split at blanks only, so that a port
# given as usb-serial:A600XYZ stays one word.
_qv_cli_words() {
    local line=${COMP_LINE:0:COMP_POINT}
    _qv_cur=${line##*[[:space:]]}
    line=${line%"$_qv_cur"}
    read -ra _qv_words <<<"$line"
}

# The candidates that start with the word under the cursor; bash replaces only the part after a ':', so that
# much of the word is cut off each.
_qv_cli_offer() {
    local candidate
    COMPREPLY=()
    for candidate in "$@"; do
        [[ $candidate == "$_qv_cur"* ]] && COMPREPLY+=("$candidate")
    done
    if [[ $_qv_cur == *:* && $COMP_WORDBREAKS == *:* ]]; then
        local head=${_qv_cur%"${_qv_cur##*:}"}
        COMPREPLY=("${COMPREPLY[@]#"$head"}")
    fi
}

_qv_cli_files() {
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$_qv_cur")
}

# The options in a help text ("-p,--port TEXT" gives -p and --port), with "value" or "number" after each
# that takes one; the left column of a help line is 30 characters wide.
_qv_cli_options() {
    awk 'substr($0, 1, 3) ~ /^  -/ {
        n = split(substr($0, 3, 28), w, " ")
        kind = n < 2 ? "flag" : (w[2] ~ /^(INT|UINT|FLOAT|NUMBER)/ ? "number" : "value")
        m = split(w[1], names, ",")
        for (i = 1; i <= m; i++) print names[i], kind
    }'
}

# corlette-cli's ports as --port takes them: the names, the adapters' serial numbers, the by-id links.
_qv_cli_ports() {
    "$1" ports 2>/dev/null | awk '{
        print $1
        for (i = 2; i <= NF; i++) if ($i ~ /^usb-serial:./ || $i ~ /^\//) print $i
    }'
}

_qv_cli_complete() {
    local program=$1 tool=${1##*/} subcommands subcommand="" word kind
    _qv_cli_words
    subcommands=$("$program" --help 2>/dev/null |
        awk '/^Subcommands:/ { s = 1; next } s && !NF { exit } s && /^  [a-z]/ { print $1 }')
    for word in "${_qv_words[@]:1}"; do
        if [[ " ${subcommands//$'\n'/ } " == *" $word "* ]]; then
            subcommand=$word
            break
        fi
    done
    local -a options=()
    local -A kinds=()
    while read -r word kind; do
        options+=("$word")
        kinds[$word]=$kind
    done < <("$program" ${subcommand:+"$subcommand"} --help 2>/dev/null | _qv_cli_options)

    local prev=""
    ((${#_qv_words[@]} > 1)) && prev=${_qv_words[-1]}
    if [[ -n $prev && ${kinds[$prev]:-} == number ]]; then
        COMPREPLY=()
        return
    fi
    if [[ -n $prev && ${kinds[$prev]:-} == value ]]; then
        case $tool:$prev in
            corlette-cli*:-p | corlette-cli*:--port)
                mapfile -t _qv_ports < <(_qv_cli_ports "$program")
                _qv_cli_offer "${_qv_ports[@]}"
                ;;
            corlette-cli*:-d | corlette-cli*:--device) _qv_cli_offer 0 1 2 3 ;;
            *:--lang) _qv_cli_offer de en ;;
            *:-H | *:--host | *:-l | *:--login) COMPREPLY=() ;;
            *) _qv_cli_files ;;
        esac
        return
    fi
    if [[ $_qv_cur == -* ]]; then
        _qv_cli_offer "${options[@]}"
    elif [[ -z $subcommand ]]; then
        # shellcheck disable=SC2086 # one subcommand a line
        _qv_cli_offer $subcommands
    else
        _qv_cli_files
    fi
}

complete -F _qv_cli_complete corlette-cli larkspan-cli
